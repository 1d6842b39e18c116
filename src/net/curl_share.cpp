/*
 * Builds one libcurl share handle on first use and hands out easy handles attached to it. The
 * share holds cookies, DNS answers and TLS sessions; libcurl calls lock and unlock around each
 * use, and each kind of data gets its own mutex, picked by its curl_lock_data value. The
 * function-local static makes make_share run once.
 */
#include "net/curl_share.h"

#include <array>
#include <mutex>

namespace qv::net {
namespace {

std::array<std::mutex, CURL_LOCK_DATA_LAST> lock_mutexes;

void lock(CURL*, curl_lock_data data, curl_lock_access, void*) {
  lock_mutexes[static_cast<std::size_t>(data)].lock();
}

void unlock(CURL*, curl_lock_data data, void*) {
  lock_mutexes[static_cast<std::size_t>(data)].unlock();
}

CURLSH* make_share() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return share;
}

}  // namespace

CURLSH* curl_share() {
  static CURLSH* const share = make_share();
  return share;
}

EasyHandle shared_easy_handle() {
  EasyHandle handle(curl_easy_init());
  if (handle) {
    curl_easy_setopt(handle.get(), CURLOPT_SHARE, curl_share());
    // Without signals, libcurl's timeouts do not depend on a signal, so the handle can run on any
    // thread.
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
  }
  return handle;
}

}  // namespace qv::net
