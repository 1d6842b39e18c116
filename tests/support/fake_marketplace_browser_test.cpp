// The embedded browser against an HTTPS-only fake, with the fake's browser flags, which must be
// set before it starts: it reaches the hosts over HTTPS, and plain HTTP is sent there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "support/fake_marketplace.h"

namespace qv::test {
namespace {

FakeMarketplace& fake() {
  static FakeMarketplace server(PlainHttp::RedirectedToHttps);
  return server;
}

// The page's text once `url` has loaded; empty when the load failed.
std::string load_text(QWebEnginePage& page, const char* url) {
  QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
  page.load(QUrl(QString::fromUtf8(url)));
  if (!finished.wait(30000) || !finished.front().front().toBool()) return {};
  QString text;
  bool done = false;
  page.toPlainText([&](const QString& result) {
    text = result;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 5000)) return {};
  return text.toStdString();
}

TEST(FakeMarketplace, BrowserReachesTheHostsOverHttpsAndIsSentFromPlainHttpThere) {
  fake().on("/member/login.jhtml", utf8_page("<html><body>登录表单</body></html>"));
  QWebEngineProfile profile;
  QWebEnginePage page(&profile);

  EXPECT_EQ(load_text(page, "https://login.taobao.com/member/login.jhtml"), "登录表单");
  EXPECT_EQ(load_text(page, "http://crm.taobao.com/member/login.jhtml"), "登录表单");
  EXPECT_EQ(page.url().toString().toStdString(), "https://crm.taobao.com/member/login.jhtml");

  std::vector<std::pair<std::string, bool>> seen;
  for (const RecordedRequest& request : fake().requests()) {
    if (request.target == "/member/login.jhtml")
      seen.emplace_back(request.header("Host"), request.secure);
  }
  const std::vector<std::pair<std::string, bool>> expected = {
      {"login.taobao.com", true}, {"crm.taobao.com", false}, {"crm.taobao.com", true}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace qv::test

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
          QByteArray::fromStdString(qv::test::fake().browser_flags()));
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
