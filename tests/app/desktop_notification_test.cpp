// Notifications reach the desktop's notification service on the session bus, and cost nothing
// where there is none. CTest runs these on a private session bus (dbus-run-session), or with the
// bus pointed nowhere.
#include "app/desktop_notification.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QVariantMap>
#include <vector>

namespace qv {
namespace {

// The bus name of the desktop notification service; the fake claims it, and the second test checks
// that it is free.
const QString kService = QStringLiteral("org.freedesktop.Notifications");

// The notification service, on a connection of its own: records what it is sent.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  // One Notify call's arguments, in the order the notification interface sends them.
  struct Notice {
    QString app_name;
    uint replaces_id;
    QString app_icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expire_timeout;
  };

  // A connection opened under a name of its own keeps the service apart from the default session
  // connection; the destructor disconnects by that same name.
  FakeNotifications()
      : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                           QStringLiteral("fake-notifications"))) {
    // Registration counts only when both the object at the standard path and the bus name succeed;
    // ExportAllSlots makes Notify callable over the bus.
    registered_ = bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                      QDBusConnection::ExportAllSlots) &&
                  bus_.registerService(kService);
  }
  ~FakeNotifications() override {
    bus_.unregisterService(kService);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
  }

  bool registered() const { return registered_; }
  const std::vector<Notice>& notices() const { return notices_; }

 public slots:
  uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int expire_timeout) {
    notices_.push_back(
        {app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout});
    // Ids count up from 1, in the order the notices arrive.
    return static_cast<uint>(notices_.size());
  }

 private:
  QDBusConnection bus_;
  bool registered_ = false;
  std::vector<Notice> notices_;
};

// Collects the warnings and errors Qt reports while it lives.
class ComplaintRecorder {
 public:
  // Installs record as Qt's message handler, and keeps the previous handler for the destructor to
  // restore.
  ComplaintRecorder() { previous_ = qInstallMessageHandler(&ComplaintRecorder::record); }
  ~ComplaintRecorder() { qInstallMessageHandler(previous_); }
  // A function-local static, because record is a plain function pointer and cannot reach an
  // instance; nothing clears the list between recorders.
  static QStringList& complaints() {
    static QStringList said;
    return said;
  }

 private:
  static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Debug and info output is ignored; warnings, critical and fatal messages are kept.
    if (type != QtDebugMsg && type != QtInfoMsg) complaints().append(text);
  }
  QtMessageHandler previous_;
};

TEST(DesktopNotification, ReachesTheServiceFromQuorvaneWithItsIcon) {
  FakeNotifications service;
  ASSERT_TRUE(service.registered());
  notify_desktop(QStringLiteral("添加完毕"), QStringLiteral("程序运行完毕！总共成功添加3个"));
  // qWaitFor runs the event loop until a notice arrives or 10 s pass, so the call over the bus can
  // be delivered to the fake.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.notices().empty(); }, 10000));
  ASSERT_EQ(service.notices().size(), 1u);
  const FakeNotifications::Notice& notice = service.notices().front();
  EXPECT_EQ(notice.app_name, QStringLiteral("Quorvane"));
  // Per the notifications spec, id 0 asks for a new notification rather than replacing one, and
  // timeout -1 leaves the timeout to the server.
  EXPECT_EQ(notice.replaces_id, 0u);
  EXPECT_EQ(notice.app_icon, QStringLiteral("quorvane"));
  EXPECT_EQ(notice.summary, QStringLiteral("添加完毕"));
  EXPECT_EQ(notice.body, QStringLiteral("程序运行完毕！总共成功添加3个"));
  EXPECT_TRUE(notice.actions.isEmpty());
  // The desktop-entry hint names the application's desktop file, the same name as the icon.
  EXPECT_EQ(notice.hints.value(QStringLiteral("desktop-entry")).toString(),
            QStringLiteral("quorvane"));
  EXPECT_EQ(notice.expire_timeout, -1);
}

TEST(DesktopNotification, WithoutAServiceNothingIsSaid) {
  const ComplaintRecorder recorder;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The test needs a working bus on which no notification service is registered.
  ASSERT_TRUE(bus.isConnected());
  ASSERT_FALSE(bus.interface()->isServiceRegistered(kService).value());
  notify_desktop(QStringLiteral("需要验证"),
                 QStringLiteral("需要验证：请在浏览器中完成验证后继续"));
  // The bus answers in order: once this answer is in, the refusal of the notification is too.
  bus.interface()->isServiceRegistered(kService);
  // Delivers any queued reply or warning to the recorder before the check.
  QCoreApplication::processEvents();
  EXPECT_TRUE(ComplaintRecorder::complaints().isEmpty())
      << ComplaintRecorder::complaints().join(QLatin1Char('\n')).toStdString();
}

// With no bus at all, notify_desktop must stay silent as well.
TEST(DesktopNotificationWithoutBus, NothingIsSaid) {
  const ComplaintRecorder recorder;
  notify_desktop(QStringLiteral("添加完毕"), QStringLiteral("程序运行完毕！总共成功添加3个"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(ComplaintRecorder::complaints().isEmpty())
      << ComplaintRecorder::complaints().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace qv

#include "desktop_notification_test.moc"
