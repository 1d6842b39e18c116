/*
 * Sends a desktop notification as a D-Bus method call to the freedesktop notification service on
 * the session bus, without waiting for any reply. The call names the program's desktop entry in
 * its hints, so the desktop can pair the notification with the program's icon.
 */
#include "app/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "app/desktop_entry.h"

namespace qv {

void notify_desktop(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  const QString id = QString::fromLatin1(kDesktopId);
  // The arguments follow Notify's order: application name, replaces_id 0 for a new notification,
  // icon, summary, body, no actions, hints, and a timeout of -1 that leaves the duration to the
  // server.
  notify << QStringLiteral("Quorvane") << 0u << id << summary << body << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), id}} << -1;
  // Sent without waiting for the answer, which nobody reads: an error one included.
  bus.send(notify);
}

}  // namespace qv
