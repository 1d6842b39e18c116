// Test main for the end-to-end journeys: one fake marketplace for the whole program, reached by
// the embedded browser through rules that must be in place before the browser starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "run/dedup_store.h"
#include "support/fake_shop.h"
#include "support/temp_folder.h"

namespace qv::e2e {

test::FakeShop& fake_shop() {
  static test::FakeShop shop;
  return shop;
}

}  // namespace qv::e2e

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
          QByteArray::fromStdString(qv::e2e::fake_shop().server().browser_flags()));
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The run writes its counter file into the current folder.
  qv::test::TempFolder work_folder;
  QDir::setCurrent(QString::fromStdString(work_folder.path()));
  // Without the private keyring of with_keyring.sh no keyring answers, so that no journey
  // touches the keyring of the desktop it runs on; the user's folders are temporary too.
  if (qgetenv("QUORVANE_TEST_KEYRING") != "1") {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-no-bus");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(work_folder.file("data")));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(work_folder.file("config")));
  }
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  // The journeys use the store beside the built program: leave it empty for the program itself.
  qv::run::DedupStore store(QCoreApplication::applicationDirPath().toStdString());
  qv::run::clear_store(store);
  return result;
}
