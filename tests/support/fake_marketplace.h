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

// A local fake of the marketplace's and the maker's web servers: plain HTTP on an ephemeral
// loopback port, in-process. It records every request as it came over the wire and answers each
// path as the test scripted it. Point the program's hosts at it with qv::net::set_host_map(
// fake.host_map()); requests keep their real host names.
//
//   qv::test::FakeMarketplace fake;
//   qv::test::ScriptedResponse page;
//   page.body = "<html>...</html>";
//   fake.on("/label/label_list.htm", page);
//   qv::net::set_host_map(fake.host_map());
namespace qv::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string target;        // path and query as sent
  std::string version;       // "HTTP/1.1"
  std::string header_block;  // the header lines as sent, joined by CR LF, no final CR LF
  HeaderList headers;
  std::string body;

  // The value of the first header of that name (any case); empty when there is none.
  std::string header(const std::string& name) const;
  int header_count(const std::string& name) const;
};

enum class Behaviour {
  Answer,  // the scripted status, headers and body
  Hang,    // reads the request and never answers
  Drop,    // closes the connection without a byte
  Raw,     // sends `raw` as it stands and closes
  Stall,   // sends the head and the first `stall_after` bytes of the body, then goes silent
};

struct ScriptedResponse {
  int status = 200;
  HeaderList headers;  // in order; a name may repeat (Set-Cookie)
  std::string body;
  Behaviour behaviour = Behaviour::Answer;
  std::string raw;
  std::size_t stall_after = 0;
  std::chrono::milliseconds delay{0};  // before the answer
  bool close = false;                  // "Connection: close" and close after the answer
};

class FakeMarketplace {
 public:
  FakeMarketplace();
  ~FakeMarketplace();
  FakeMarketplace(const FakeMarketplace&) = delete;
  FakeMarketplace& operator=(const FakeMarketplace&) = delete;

  int port() const { return port_; }
  std::string address() const;  // "127.0.0.1:port"

  // Every host of the marketplace and of the maker, sent to this server.
  net::HostMap host_map() const;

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
  ScriptedResponse script_for(const RecordedRequest& request) const;

  int listen_fd_ = -1;
  int port_ = 0;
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
