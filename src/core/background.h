#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace qv {

// Runs `work` on a pool thread and then `done` with its result on the thread of `context` (the
// UI thread for a window), unless the context has been destroyed meanwhile. The window stays
// responsive while the work waits for the network.
template <typename Result>
void run_in_background(QObject* context, std::function<Result()> work,
                       std::function<void(Result)> done) {
  QPointer<QObject> guard(context);
  QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
    auto result = std::make_shared<Result>(work());
    if (!guard) return;
    QMetaObject::invokeMethod(
        guard.data(), [done, result] { done(std::move(*result)); }, Qt::QueuedConnection);
  });
}

}  // namespace qv
