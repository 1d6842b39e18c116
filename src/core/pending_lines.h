#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace qv {

// Lines written from any thread for one reader that shows them later, in the order written. Only
// the last `max_lines` are kept: a reader that shows at most that many loses nothing it would
// show, and memory stays bounded however fast lines come. add() says when the reader is to be
// told: once, and again only after it has taken the lines.
class PendingLines {
 public:
  explicit PendingLines(std::size_t max_lines) : max_lines_(max_lines) {}

  // Adds text of whole lines, each ending in "\n"; true when the reader is to be told.
  bool add(const std::string& text);
  // The lines added since the last take.
  std::string take();

 private:
  const std::size_t max_lines_;
  std::mutex mutex_;
  std::string lines_;
  std::size_t count_ = 0;
  bool told_ = false;
};

}  // namespace qv
