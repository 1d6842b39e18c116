#include "core/pending_lines.h"

#include <algorithm>
#include <utility>

namespace qv {

bool PendingLines::add(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_ += text;
  count_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // Dropped in batches, so that each line is moved a few times at most.
  if (count_ > 2 * max_lines_) {
    std::size_t cut = 0;
    for (std::size_t drop = count_ - max_lines_; drop > 0; --drop) cut = lines_.find('\n', cut) + 1;
    lines_.erase(0, cut);
    count_ = max_lines_;
  }
  return !std::exchange(told_, true);
}

std::string PendingLines::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  told_ = false;
  count_ = 0;
  return std::exchange(lines_, {});
}

}  // namespace qv
