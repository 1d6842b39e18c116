#pragma once

#include <QString>

namespace qv {

// Shows a notification from Quorvane, with its icon, through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Returns at once without waiting for the
// service; where no session bus or no service answers, nothing is shown and nothing is said.
void notify_desktop(const QString& summary, const QString& body);

}  // namespace qv
