#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "core/message_box.h"
#include "run/store_schema.h"
#include "support/message_recorder.h"

namespace qv::run::testing_support {

// Makes an empty store file in the folder, as the build step does.
inline void make_empty_store(const std::string& folder) {
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/data.edb").c_str(), &db);
  sqlite3_exec(db, kStoreSchema, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// "title|text" of every message box that the recorder saw.
inline std::vector<std::string> shown(const test::MessageRecorder& recorder) {
  std::vector<std::string> out;
  for (const MessageRequest& r : recorder.shown()) out.push_back(r.title + "|" + r.text);
  return out;
}

}  // namespace qv::run::testing_support
