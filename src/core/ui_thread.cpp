#include "core/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace qv {

bool on_ui_thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

bool has_ui_thread() { return QCoreApplication::instance() != nullptr; }

void post_to_ui(std::function<void()> call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    call();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

void ask_on_ui(const std::function<void()>& call) {
  if (on_ui_thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), call, Qt::BlockingQueuedConnection);
}

}  // namespace qv
