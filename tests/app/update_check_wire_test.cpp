// The update check against the local fake of the maker's server, through the real client.
#include <gtest/gtest.h>

#include "app/update_check.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "support/fake_marketplace.h"
#include "support/message_recorder.h"

namespace qv {
namespace {

// Wraps text as a plain scripted reply, leaving every other response setting at its default.
test::ScriptedResponse body(std::string text) {
  test::ScriptedResponse response;
  response.body = std::move(text);
  return response;
}

TEST(UpdateCheckWire, ReadsTheMakersGbkFilesAndOffersANewerVersion) {
  test::FakeMarketplace fake;
  // Both settings are made before the check, so the real client reaches the fake server and
  // accepts its certificate.
  net::set_host_map(fake.host_map());
  net::set_ca_file(test::FakeMarketplace::ca_file());
  // "版本", "下载", "教程", "日志" and the log's "新" in GBK.
  fake.on("/FTPbeifen/pemdo/rj2.txt",
          body("\xB0\xE6\xB1\xBE|2.2\r\n\xCF\xC2\xD4\xD8|http://update.quorvane.example/q.zip\r\n"
               "\xBD\xCC\xB3\xCC|http://update.quorvane.example/guide\r\n"
               "\xC8\xD5\xD6\xBE|A@\xD0\xC2\r\n"));
  fake.on("/FTPbeifen/pemdo/gg.txt", body("dev\r\nlog"));
  test::MessageRecorder messages;
  messages.answer_next(MessageAnswer::No);
  std::vector<std::string> opened;
  UpdateTexts texts;

  EXPECT_EQ(check_for_update(texts, update_check_fetch(),
                             [&](const std::string& url) { opened.push_back(url); }),
            StartUp::Continue);
  // Only the update prompt is shown, since 2.2 is newer; answering No keeps start-up going and
  // opens nothing.
  ASSERT_EQ(messages.shown().size(), 1U);
  EXPECT_EQ(messages.shown()[0].title, "新版更新");
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(texts.latest_version, "2.2");
  EXPECT_EQ(texts.tutorial_url, "http://update.quorvane.example/guide");
  EXPECT_EQ(texts.update_log, "A@新");
  // The developer log is kept exactly as served, inner line end included, with no GBK decoding
  // changing its ASCII.
  EXPECT_EQ(texts.dev_log, "dev\r\nlog");
  ASSERT_GE(fake.requests().size(), 2U);
  // The real client sends HTTP/1.0 with the host name in the Host header, and every request, both
  // files included, must have gone over TLS.
  EXPECT_EQ(fake.requests()[0].version, "HTTP/1.0");
  EXPECT_EQ(fake.requests()[0].header("Host"), "update.quorvane.example");
  for (const test::RecordedRequest& request : fake.requests()) {
    EXPECT_TRUE(request.secure) << request.target << " over TLS";
  }
}

TEST(UpdateCheckWire, ServerDownLeavesEverythingEmptyAndSaysSo) {
  net::HostMap down;
  {
    // The fake is destroyed at the end of this block, so its host map points at a closed port and
    // every fetch fails to connect.
    test::FakeMarketplace closed;  // its port is free again once it is gone
    down = closed.host_map();
  }
  net::set_host_map(down);
  test::MessageRecorder messages;
  UpdateTexts texts;
  EXPECT_EQ(check_for_update(texts, update_check_fetch(), [](const std::string&) {}),
            StartUp::Continue);
  ASSERT_EQ(messages.shown().size(), 1U);
  EXPECT_EQ(messages.shown()[0].text, kUpdateFailure);
  // A failed check shows the failure box once and leaves the texts empty.
  EXPECT_EQ(texts.tutorial_url, "");
  EXPECT_EQ(texts.update_log, "");
}

TEST(UpdateCheckWire, AServerThatTricklesCannotHoldStartUp) {
  test::FakeMarketplace fake;
  net::set_host_map(fake.host_map());
  net::set_ca_file(test::FakeMarketplace::ca_file());
  // A partial body sent slowly, with half-second pauses, so only the check's own time limit can
  // end the wait.
  test::ScriptedResponse trickle = body("\xB0\xE6");
  trickle.behaviour = test::Behaviour::Trickle;
  trickle.trickle_pause = std::chrono::milliseconds(500);
  fake.on("/FTPbeifen/pemdo/rj2.txt", trickle);
  test::MessageRecorder messages;
  UpdateTexts texts;
  // Gives up within the check's limit (15 s) instead of waiting for the whole body.
  EXPECT_EQ(check_for_update(texts, update_check_fetch(), [](const std::string&) {}),
            StartUp::Continue);
  ASSERT_EQ(messages.shown().size(), 1U);
  EXPECT_EQ(messages.shown()[0].text, kUpdateFailure);
}

}  // namespace
}  // namespace qv
