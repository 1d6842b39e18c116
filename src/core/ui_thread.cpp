#include "core/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace qv {

void run_on_ui_thread(const std::function<void()>& call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(app, call, Qt::BlockingQueuedConnection);
}

}  // namespace qv
