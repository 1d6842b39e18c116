#pragma once

#include <curl/curl.h>

#include <memory>

namespace qv::net {

// The process-wide libcurl share handle: one cookie jar, DNS cache and TLS session cache for
// every request and for the browser's cookie mirror, each guarded by its own mutex. Connections
// are not shared: libcurl does not support that between threads that run at once. The first call
// also initialises libcurl; the handle lives until the process ends.
CURLSH* curl_share();

struct EasyHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

// A new easy handle on the share handle, without signals (safe on any thread); null when libcurl
// cannot make one.
EasyHandle shared_easy_handle();

}  // namespace qv::net
