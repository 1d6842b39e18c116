#pragma once

#include <deque>
#include <optional>
#include <string>

#include "shop/keyring.h"

namespace qv::test {

// A keyring in memory that answers reads when told to (or at once with `answer_at_once`), as a
// desktop keyring answers later; `available` false makes it a keyring that is not there.
class MemoryKeyring : public shop::Keyring {
 public:
  void read(ReadDone done) override {
    pending_reads_.push_back(std::move(done));
    if (answer_at_once) answer_reads();
  }
  void write(const std::string& secret) override {
    ++writes;
    if (available) secret_ = secret;
  }
  void remove() override {
    ++removals;
    if (available) secret_.reset();
  }
  void finish(std::chrono::milliseconds) override {}

  void answer_reads() {
    while (!pending_reads_.empty()) {
      ReadDone done = std::move(pending_reads_.front());
      pending_reads_.pop_front();
      if (!available) {
        done(Answer::Unavailable, {});
      } else if (secret_) {
        done(Answer::Found, *secret_);
      } else {
        done(Answer::Missing, {});
      }
    }
  }

  const std::optional<std::string>& secret() const { return secret_; }
  void set_secret(std::string secret) { secret_ = std::move(secret); }

  bool available = true;
  bool answer_at_once = true;
  int writes = 0;
  int removals = 0;

 private:
  std::optional<std::string> secret_;
  std::deque<ReadDone> pending_reads_;
};

}  // namespace qv::test
