#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/host_map.h"

struct ssl_ctx_st;

// A local fake of the marketplace's and the maker's web servers on an ephemeral loopback port,
// in-process: plain HTTP and HTTPS on the same port, told apart by each connection's first byte,
// with a self-signed certificate for *.taobao.com and the maker's host (made at build time;
// ca_file() is its PEM). It records every request as it came over the wire and answers each path
// as the test scripted it. Point the program's hosts at it with qv::net::set_host_map(
// fake.host_map()) and trust it with qv::net::set_ca_file(fake.ca_file()); requests keep their
// real host names.
//
//   qv::test::FakeMarketplace fake;
//   qv::test::ScriptedResponse page;
//   page.body = "<html>...</html>";
//   fake.on("/label/label_list.htm", page);
//   qv::net::set_host_map(fake.host_map());
//   qv::net::set_ca_file(fake.ca_file());
//
// With PlainHttp::RedirectedToHttps it answers plain HTTP for a marketplace host as the live
// marketplace does: 301 to the same address over https. Another process reaches it through
// QUORVANE_HOST_MAP=host_map_text() (its ca= entry included). The embedded browser is pointed at
// the fake, and told to accept the certificate, by setting QTWEBENGINE_CHROMIUM_FLAGS to
// browser_flags() before it starts, which gives (test only; the program never turns certificate
// checks off)
//   --host-resolver-rules="MAP crm.taobao.com 127.0.0.1:PORT,MAP login.taobao.com
//   127.0.0.1:PORT,..." --ignore-certificate-errors
// Note: the fake ignores SIGPIPE process-wide (a write to a closed TLS connection raises it).
namespace qv::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string target;        // path and query as sent
  std::string version;       // "HTTP/1.1"
  std::string header_block;  // the header lines as sent, joined by CR LF, no final CR LF
  HeaderList headers;
  std::string body;
  bool secure = false;  // came over TLS

  // The value of the first header of that name (any case); empty when there is none.
  std::string header(const std::string& name) const;
  int header_count(const std::string& name) const;
  // The first query value of that name, percent-decoded ('+' a space); empty when there is none.
  std::string query(const std::string& name) const;
};

enum class Behaviour {
  Answer,   // the scripted status, headers and body
  Hang,     // reads the request and never answers
  Drop,     // closes the connection without a byte
  Raw,      // sends `raw` as it stands and closes
  Stall,    // sends the head and the first `stall_after` bytes of the body, then goes silent
  Trickle,  // sends the head, then the body one byte per `trickle_pause`, round and round
};

struct ScriptedResponse {
  int status = 200;
  HeaderList headers;  // in order; a name may repeat (Set-Cookie)
  std::string body;
  Behaviour behaviour = Behaviour::Answer;
  std::string raw;
  std::size_t stall_after = 0;
  std::chrono::milliseconds trickle_pause{0};
  std::chrono::milliseconds delay{0};  // before the answer
  bool close = false;                  // "Connection: close" and close after the answer
};

// A page in UTF-8 whose Content-Type says so.
inline ScriptedResponse utf8_page(std::string body) {
  ScriptedResponse response;
  response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  response.body = std::move(body);
  return response;
}

// What a plain-HTTP request gets.
enum class PlainHttp {
  Answered,           // the script, as over TLS
  RedirectedToHttps,  // for a host under taobao.com, 301 to https; the maker's host is answered
};

class FakeMarketplace {
 public:
  explicit FakeMarketplace(PlainHttp plain = PlainHttp::Answered);
  ~FakeMarketplace();
  FakeMarketplace(const FakeMarketplace&) = delete;
  FakeMarketplace& operator=(const FakeMarketplace&) = delete;

  std::string address() const;   // "127.0.0.1:port"
  static std::string ca_file();  // the certificate's PEM file

  // Every host of the marketplace and of the maker, sent to this server.
  net::HostMap host_map() const;
  // host_map() as QUORVANE_HOST_MAP reads it, with "ca=" naming ca_file().
  std::string host_map_text() const;
  // The QTWEBENGINE_CHROMIUM_FLAGS that point the embedded browser at this server.
  std::string browser_flags() const;

  // The answer for a path (without query); unscripted paths get an empty 404.
  void on(const std::string& path, ScriptedResponse response);
  // An answer made for each request, for pages that depend on the request (its cookies, say).
  using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;
  void on(const std::string& path, Handler handler);

  std::vector<RecordedRequest> requests() const;
  void clear_requests();
  int connection_count() const;

 private:
  void accept_loop();
  void serve(int fd);
  bool wait_or_stop(std::chrono::milliseconds delay);  // false when stopping
  ScriptedResponse answer_to(const RecordedRequest& request) const;

  PlainHttp plain_;
  int listen_fd_ = -1;
  int port_ = 0;
  ssl_ctx_st* tls_context_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable stop_signal_;
  bool stopping_ = false;
  std::map<std::string, Handler> scripts_;
  std::vector<RecordedRequest> requests_;
  std::vector<int> open_fds_;
  std::vector<std::thread> workers_;
  int connections_ = 0;
  std::thread acceptor_;
};

}  // namespace qv::test
