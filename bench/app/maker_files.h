#pragma once

#include <string>

#include "core/version.h"
#include "support/fake_marketplace.h"

namespace qv::bench {

// The maker's version file (this version: no update offered) and development log on the fake, so
// that the update check at start-up is answered at once.
inline void serve_maker_files(test::FakeMarketplace& fake) {
  test::ScriptedResponse version;
  version.body = std::string("版本|") + kVersion +
                 "\r\n下载|http://update.quorvane.example/q.zip\r\n"
                 "教程|http://update.quorvane.example/guide\r\n日志|更新一@更新二\r\n";
  fake.on("/FTPbeifen/pemdo/rj2.txt", version);
  test::ScriptedResponse dev_log;
  dev_log.body = "开发日志\r\n";
  fake.on("/FTPbeifen/pemdo/gg.txt", dev_log);
}

}  // namespace qv::bench
