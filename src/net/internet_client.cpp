#include "net/internet_client.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "net/cookie_store.h"
#include "net/curl_share.h"
#include "net/host_map.h"

namespace qv::net {
namespace {

std::mutex timeouts_mutex;
Timeouts timeouts;
std::mutex ca_file_mutex;
std::string ca_file;  // empty: the system's bundle

// The bundle libcurl was built to trust, read once from a fresh handle.
const std::string& system_ca_file() {
  static const std::string path = [] {
    std::string found;
    CURL* handle = curl_easy_init();
    char* value = nullptr;
    if (handle != nullptr && curl_easy_getinfo(handle, CURLINFO_CAINFO, &value) == CURLE_OK &&
        value != nullptr) {
      found = value;
    }
    curl_easy_cleanup(handle);
    return found;
  }();
  return path;
}

// set_ca_file's file, else the host map's, else the system's bundle.
std::string trusted_ca_file(const HostMap& map) {
  std::lock_guard<std::mutex> lock(ca_file_mutex);
  if (!ca_file.empty()) return ca_file;
  return map.ca_file.empty() ? system_ca_file() : map.ca_file;
}

EasyHandle make_handle(bool use_store) {
  EasyHandle handle = shared_easy_handle();
  if (handle && use_store) curl_easy_setopt(handle.get(), CURLOPT_COOKIEFILE, "");  // the jar
  return handle;
}

// The thread's handles keep their connections open from one request to the next. They are never
// reset (a reset cannot turn the cookie jar off, and leaks the jar's file list); every request
// sets all the options that vary instead. Requests that bypass the store have a handle of their
// own, without the jar.
CURL* thread_handle(bool use_store) {
  curl_share();  // initialises libcurl before the first handle
  thread_local EasyHandle with_store = make_handle(true);
  thread_local EasyHandle without_store = make_handle(false);
  return use_store ? with_store.get() : without_store.get();
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

Slist make_slist(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) {
    curl_slist* longer = curl_slist_append(list, line.c_str());
    if (longer == nullptr) break;
    list = longer;
  }
  return Slist(list);
}

struct Transfer {
  HttpReply reply;
  std::string headers;  // the header block being read
  bool set_cookies = false;
  bool too_big = false;
  std::size_t max_body_bytes = 0;
  const CancelToken* cancel = nullptr;
  std::chrono::seconds stall_limit{0};
  std::chrono::steady_clock::time_point last_move = std::chrono::steady_clock::now();
  curl_off_t moved = 0;  // bytes received and sent so far
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string line(data, size * count);
  // Each response of a redirect chain (and an interim 100 Continue) starts a fresh block.
  if (line.rfind("HTTP/", 0) == 0) transfer->headers.clear();
  transfer->headers += line;
  if (line.size() >= 11 && curl_strnequal(line.c_str(), "Set-Cookie:", 11)) {
    transfer->set_cookies = true;
  }
  if (line == "\r\n" || line == "\n") {
    transfer->reply.headers = transfer->headers;
    transfer->reply.responded = true;
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (size * count > transfer->max_body_bytes - transfer->reply.body.size()) {
    transfer->too_big = true;
    return 0;  // ends the transfer
  }
  transfer->reply.body.append(data, size * count);
  return size * count;
}

// Runs several times a second for as long as the transfer lasts: ends it when it is cancelled or
// when no byte has moved for the stall limit.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->cancel != nullptr && transfer->cancel->cancelled()) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (received + sent != transfer->moved) {
    transfer->moved = received + sent;
    transfer->last_move = now;
  }
  return now - transfer->last_move >= transfer->stall_limit ? 1 : 0;
}

std::vector<std::string> connect_to_entries(const HostMap& map) {
  std::vector<std::string> entries;
  for (const auto& [host, address] : map.addresses) entries.push_back(host + "::" + address);
  return entries;
}

}  // namespace

void set_timeouts(Timeouts limits) {
  std::lock_guard<std::mutex> lock(timeouts_mutex);
  timeouts = limits;
}

void set_ca_file(std::string path) {
  std::lock_guard<std::mutex> lock(ca_file_mutex);
  ca_file = std::move(path);
}

HttpReply perform(const HttpCall& call) {
  const Timeouts limits = [] {
    std::lock_guard<std::mutex> lock(timeouts_mutex);
    return timeouts;
  }();
  const long total_seconds = call.total_seconds > 0 && call.total_seconds < limits.total_seconds
                                 ? call.total_seconds
                                 : limits.total_seconds;
  Transfer transfer;
  transfer.cancel = call.cancel;
  transfer.stall_limit = std::chrono::seconds(limits.stall_seconds);
  transfer.max_body_bytes = limits.max_body_bytes;
  if (call.cancel != nullptr && call.cancel->cancelled()) {
    transfer.reply.cancelled = true;
    return transfer.reply;
  }
  CURL* handle = thread_handle(call.use_store);
  if (handle == nullptr) return transfer.reply;

  std::vector<std::string> header_lines = call.header_lines;
  header_lines.emplace_back("Expect:");  // no 100-continue round trip before a body
  const Slist headers = make_slist(header_lines);
  const HostMap map = host_map();
  const Slist connect_to = make_slist(connect_to_entries(map));
  const std::string proxy = call.proxy.empty() ? std::string() : "http://" + call.proxy;
  const std::string trusted = trusted_ca_file(map);

  curl_easy_setopt(handle, CURLOPT_URL, call.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION,
                   call.http_1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, call.agent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connect_to.get());
  curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());  // "" also ignores *_proxy variables
  curl_easy_setopt(handle, CURLOPT_CAINFO, trusted.empty() ? nullptr : trusted.c_str());
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, call.follow_redirects ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR,
                   call.https_redirects_only ? "https" : "http,https");
  if (call.post) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(call.body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, call.body.data());
  } else {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.connect_seconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, total_seconds);
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(limits.max_body_bytes));
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(handle);
  char* last_url = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &last_url) == CURLE_OK && last_url) {
    transfer.reply.url = last_url;
  }
  // The handle outlives this call's lists.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(handle, CURLOPT_CONNECT_TO, nullptr);
  // A cancellation that came after the whole answer had arrived leaves the answer standing.
  transfer.reply.cancelled =
      code == CURLE_ABORTED_BY_CALLBACK && call.cancel != nullptr && call.cancel->cancelled();
  if (transfer.too_big || code == CURLE_FILESIZE_EXCEEDED || code == CURLE_OPERATION_TIMEDOUT) {
    transfer.reply.responded = false;
    transfer.reply.headers.clear();
    transfer.reply.body.clear();
  }
  if (transfer.set_cookies && call.use_store) report_response_cookies();
  return transfer.reply;
}

}  // namespace qv::net
