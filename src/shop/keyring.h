#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace qv::shop {

// The one secret that the program keeps in the desktop's keyring: the seller's login. Calls
// return at once; the keyring answers later on the calling thread, and not at all where it is
// not there (then nothing is kept).
class Keyring {
 public:
  enum class Answer { Found, Missing, Unavailable };
  using ReadDone = std::function<void(Answer answer, const std::string& secret)>;

  virtual ~Keyring() = default;

  // `done` is called once: with the secret, or Missing when none is kept, or Unavailable when
  // no keyring answers in time.
  virtual void read(ReadDone done) = 0;
  virtual void write(const std::string& secret) = 0;
  virtual void remove() = 0;
  // Gives the writes and removals asked for so far up to `limit` to end (the program is ending).
  virtual void finish(std::chrono::milliseconds limit) = 0;
};

}  // namespace qv::shop
