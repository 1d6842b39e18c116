#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>

#include "core/ui_thread.h"

namespace qv {

// Runs `work` on a pool thread and then `done` with its result on the UI thread, unless
// `context` (an object of the UI thread, a window say) has been destroyed meanwhile. The window
// stays responsive while the work waits for the network. Whether the context still lives is asked
// on the UI thread only, where it is destroyed; the application outlives every pool thread.
template <typename Result>
void run_in_background(QObject* context, std::function<Result()> work,
                       std::function<void(Result)> done) {
  QPointer<QObject> guard(context);
  QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
    auto result = std::make_shared<Result>(work());
    post_to_ui([guard, done, result] {
      if (guard) done(std::move(*result));
    });
  });
}

}  // namespace qv
