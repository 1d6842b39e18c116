// Test main for the shop session: one HTTPS-only fake marketplace for the whole program, reached by
// the embedded browser through host rules that must be in place before the browser starts.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/fake_marketplace.h"

namespace qv::shop {

test::FakeMarketplace& shop_fake() {
  static test::FakeMarketplace fake(test::PlainHttp::RedirectedToHttps);
  return fake;
}

}  // namespace qv::shop

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
          QByteArray::fromStdString(qv::shop::shop_fake().browser_flags()));
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
