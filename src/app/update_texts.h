#pragma once

#include <string>

namespace qv {

// What the update check read from the maker's server, shown by the main window.
struct UpdateTexts {
  std::string latest_version;
  std::string download_url;
  std::string tutorial_url;
  std::string update_log;  // entries separated by "@"
  std::string dev_log;
};

}  // namespace qv
