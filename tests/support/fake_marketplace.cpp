/*
 * Runs a small threaded HTTP/1.1 server. The constructor binds a loopback port and starts
 * accept_loop, which starts one serve thread per connection. serve peeks at the first byte to
 * choose TLS or plain. It then loops: read a request, record it, find its script in answer_to, and
 * carry out the response's Behaviour. One mutex guards the scripts, the record, the open
 * descriptors and the stop flag. The destructor sets the flag, shuts every open socket and wakes
 * every wait_or_stop, so the acceptor and all workers can be joined.
 */
#include "support/fake_marketplace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>

#include "core/hosts.h"
#include "text/ascii.h"

namespace qv::test {
namespace {

// If the head grows past 1 MiB with no blank line, the connection ends, so a client that never
// finishes its head cannot grow the buffer without bound.
constexpr std::size_t kMaxHead = 1 << 20;
constexpr unsigned char kTlsHandshake = 0x16;  // the record type a TLS connection opens with

struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// One accepted connection, plain or TLS.
struct Link {
  int fd = -1;
  std::unique_ptr<SSL, SslDeleter> ssl;

  // Both paths return the byte count, or zero or less when the peer closed or failed; callers
  // treat both cases as the end of the connection.
  long receive(char* data, std::size_t size) {
    if (!ssl) return ::recv(fd, data, size, 0);
    return SSL_read(ssl.get(), data, static_cast<int>(size));
  }
  long send(const char* data, std::size_t size) {
    if (!ssl) return ::send(fd, data, size, MSG_NOSIGNAL);
    return SSL_write(ssl.get(), data, static_cast<int>(size));
  }
};

// Loops because one send may take only part of the data; any zero or negative return gives false,
// and serve then drops the connection.
bool send_all(Link& link, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const long n = link.send(data.data() + sent, data.size() - sent);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until `buffer` holds at least `size` bytes; false when the peer went away.
bool fill(Link& link, std::string& buffer, std::size_t size) {
  char chunk[4096];
  while (buffer.size() < size) {
    const long n = link.receive(chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

// Reads one request head and body out of the connection; false when none came whole.
bool read_request(Link& link, std::string& buffer, RecordedRequest& request) {
  // Asking fill for one byte more than is held forces at least one more read per pass. Bytes after
  // the body stay in `buffer`, so serve passes the same buffer for every request on a connection.
  std::size_t head_end;
  while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHead || !fill(link, buffer, buffer.size() + 1)) return false;
  }
  const std::string head = buffer.substr(0, head_end);
  buffer.erase(0, head_end + 4);
  const std::size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  const std::size_t first_space = request_line.find(' ');
  const std::size_t last_space = request_line.rfind(' ');
  // The method ends at the first space, the version starts after the last space, and the target
  // lies between them. Example: "GET /a?b=1 HTTP/1.1" gives GET, "/a?b=1" and "HTTP/1.1". A line
  // with fewer than two spaces is rejected.
  if (first_space == std::string::npos || last_space == first_space) return false;
  request.method = request_line.substr(0, first_space);
  request.target = request_line.substr(first_space + 1, last_space - first_space - 1);
  request.version = request_line.substr(last_space + 1);
  request.header_block = line_end == std::string::npos ? std::string() : head.substr(line_end + 2);
  std::size_t at = 0;
  // Lines without a colon are skipped. Names are kept as sent, and values are trimmed of spaces
  // and tabs at both ends.
  while (line_end != std::string::npos && at <= request.header_block.size()) {
    std::size_t end = request.header_block.find("\r\n", at);
    if (end == std::string::npos) end = request.header_block.size();
    const std::string line = request.header_block.substr(at, end - at);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      const std::size_t value_at = line.find_first_not_of(" \t", colon + 1);
      const std::size_t value_end = line.find_last_not_of(" \t");
      request.headers.emplace_back(line.substr(0, colon),
                                   value_at == std::string::npos
                                       ? std::string()
                                       : line.substr(value_at, value_end + 1 - value_at));
    }
    at = end + 2;
  }
  const std::string length = request.header("Content-Length");
  // Only Content-Length frames a body; a request without it is taken as having none.
  const std::size_t body_size = length.empty() ? 0 : std::stoul(length);
  if (!fill(link, buffer, body_size)) return false;
  request.body = buffer.substr(0, body_size);
  buffer.erase(0, body_size);
  return true;
}

// Statuses not listed here, 429 and 503 included, go out with the phrase "Status"; only the number
// carries the meaning.
const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

// A head that says so when the connection closes after the answer: a client would otherwise keep
// the connection for its next request (over TLS it cannot tell that the fake closed it). An
// endless body has no length: it would end when the connection closes.
std::string response_head(const ScriptedResponse& response, bool closing, bool endless = false) {
  std::string head =
      "HTTP/1.1 " + std::to_string(response.status) + ' ' + reason(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  // The length is always taken from the body, so a scripted Content-Length header would be sent in
  // addition to this one.
  if (!endless) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  if (closing || endless) head += "Connection: close\r\n";
  return head + "\r\n";
}

// HTTP/1.0 counts as closing even if the request asks for keep-alive.
bool wants_close(const RecordedRequest& request) {
  return request.version == "HTTP/1.0" ||
         strcasecmp(request.header("Connection").c_str(), "close") == 0;
}

// A listening socket on an ephemeral loopback port; the port through `port`.
int listen_on_loopback(int& port) {
  // The zeroed port lets the kernel pick a free one; getsockname reads back which port it chose.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::listen(fd, 64);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return fd;
}

// Loads the chain and key from the build's QV_TEST_TLS_DIR; returns null when either one fails to
// load.
SSL_CTX* make_tls_context() {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) return nullptr;
  if (SSL_CTX_use_certificate_chain_file(context, QV_TEST_TLS_DIR "/cert.pem") != 1 ||
      SSL_CTX_use_PrivateKey_file(context, QV_TEST_TLS_DIR "/key.pem", SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

// The Host line names the marketplace's domain or a host under it (a port may follow).
bool is_marketplace_host(const std::string& host_line) {
  // rfind(':') drops a port, and without a colon the whole line is kept. Example with domain
  // "d.com": "a.d.com:443" matches, because it ends in ".d.com". "xd.com" does not match, because
  // the dot is required.
  const std::string host = text::ascii_lowercase(host_line.substr(0, host_line.rfind(':')));
  const std::string domain = hosts::kMarketplaceDomain;
  return host == domain ||
         (host.size() > domain.size() &&
          host.compare(host.size() - domain.size() - 1, std::string::npos, "." + domain) == 0);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A '%' not followed by two hex digits is kept as it stands, and '+' becomes a space. Decoded
// bytes may be any value, NUL included.
std::string url_decoded(const std::string& text) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() && hex_digit(text[at + 1]) >= 0 &&
        hex_digit(text[at + 2]) >= 0) {
      bytes += static_cast<char>(hex_digit(text[at + 1]) * 16 + hex_digit(text[at + 2]));
      at += 2;
    } else {
      bytes += text[at] == '+' ? ' ' : text[at];
    }
  }
  return bytes;
}

}  // namespace

// Walks the '&'-separated pairs; the text before '=' must equal the name exactly, and a pair
// without '=' is skipped. Example: for "/p?a=1&b=x%20y", query("b") gives "x y".
std::string RecordedRequest::query(const std::string& name) const {
  const std::size_t question = target.find('?');
  if (question == std::string::npos) return {};
  std::size_t start = question + 1;
  while (start <= target.size()) {
    std::size_t end = target.find('&', start);
    if (end == std::string::npos) end = target.size();
    const std::size_t equals = target.find('=', start);
    if (equals < end && target.compare(start, equals - start, name) == 0) {
      return url_decoded(target.substr(equals + 1, end - equals - 1));
    }
    start = end + 1;
  }
  return {};
}

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

int RecordedRequest::header_count(const std::string& name) const {
  int count = 0;
  for (const auto& header : headers) count += strcasecmp(header.first.c_str(), name.c_str()) == 0;
  return count;
}

FakeMarketplace::FakeMarketplace(PlainHttp plain)
    : plain_(plain), tls_context_(make_tls_context()) {
  std::signal(SIGPIPE, SIG_IGN);
  listen_fd_ = listen_on_loopback(port_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The flag is set and the sockets are shut under the lock, so accept_loop starts no worker after
// this point. Shutting the listening socket makes accept fail, so the acceptor ends, and it is
// joined before workers_ is walked. Each worker closes its own descriptor; the TLS context is
// freed only after every worker has finished.
FakeMarketplace::~FakeMarketplace() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (const int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  stop_signal_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listen_fd_);
  for (std::thread& worker : workers_) worker.join();
  SSL_CTX_free(tls_context_);
}

std::string FakeMarketplace::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string FakeMarketplace::ca_file() { return QV_TEST_TLS_DIR "/cert.pem"; }

// Every listed host maps to this one address; requests still carry their own Host header.
net::HostMap FakeMarketplace::host_map() const {
  net::HostMap map;
  for (const char* host :
       {hosts::kLogin, hosts::kMainWeb, hosts::kCrm, hosts::kNameCard, hosts::kMaker}) {
    map.addresses[host] = address();
  }
  return map;
}

std::string FakeMarketplace::host_map_text() const {
  std::string text;
  for (const auto& [host, address] : host_map().addresses) text += host + '=' + address + ',';
  return text + "ca=" + ca_file();
}

std::string FakeMarketplace::browser_flags() const {
  std::string rules;
  for (const auto& [host, address] : host_map().addresses) {
    rules += (rules.empty() ? "" : ",") + ("MAP " + host + ' ' + address);
  }
  return "--host-resolver-rules=\"" + rules + "\" --ignore-certificate-errors";
}

void FakeMarketplace::on(const std::string& path, ScriptedResponse response) {
  on(path, [response = std::move(response)](const RecordedRequest&) { return response; });
}

// A later call for the same path replaces the earlier script. Scripts may change while connections
// are being served.
void FakeMarketplace::on(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_[path] = std::move(handler);
}

std::vector<RecordedRequest> FakeMarketplace::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void FakeMarketplace::clear_requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

// Counts every connection accepted over the fake's life, not just the open ones; clear_requests
// leaves it as it is.
int FakeMarketplace::connection_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

void FakeMarketplace::accept_loop() {
  while (true) {
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    // This check runs under the same lock the destructor takes, so a connection accepted during
    // shutdown is closed and never gets a worker.
    if (fd < 0 || stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    // TLS sends a flight of small records; Nagle's wait for their acknowledgement would hold each
    // answer back by the client's delayed ACK.
    const int no_delay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
    ++connections_;
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

// Returns false at once when already stopping; with a zero delay it returns without waiting.
bool FakeMarketplace::wait_or_stop(std::chrono::milliseconds delay) {
  std::unique_lock<std::mutex> lock(mutex_);
  stop_signal_.wait_for(lock, delay, [this] { return stopping_; });
  return !stopping_;
}

ScriptedResponse FakeMarketplace::answer_to(const RecordedRequest& request) const {
  // Only plain requests to a marketplace host are redirected, and only in RedirectedToHttps mode;
  // the maker's host and all TLS requests go to the script.
  if (!request.secure && plain_ == PlainHttp::RedirectedToHttps &&
      is_marketplace_host(request.header("Host"))) {
    ScriptedResponse moved;
    moved.status = 301;
    moved.headers = {{"Location", "https://" + request.header("Host") + request.target}};
    return moved;
  }
  // The handler is copied out and called without the lock, so it may call on() or requests(), and
  // a slow handler does not hold up other connections.
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = scripts_.find(request.target.substr(0, request.target.find('?')));
    if (found != scripts_.end()) handler = found->second;
  }
  if (handler) return handler(request);
  ScriptedResponse missing;
  missing.status = 404;
  return missing;
}

void FakeMarketplace::serve(int fd) {
  Link link;
  link.fd = fd;
  // A TLS client speaks first with a handshake record; anything else is plain HTTP.
  unsigned char first = 0;
  // MSG_PEEK leaves the byte in place for SSL_accept or read_request. A peer that closes before
  // sending anything ends the connection at once.
  bool open = ::recv(fd, &first, 1, MSG_PEEK) == 1;
  const bool secure = open && first == kTlsHandshake;
  if (secure) {
    link.ssl.reset(SSL_new(tls_context_));
    open = link.ssl && SSL_set_fd(link.ssl.get(), fd) == 1 && SSL_accept(link.ssl.get()) == 1;
  }
  std::string buffer;
  while (open) {
    RecordedRequest request;
    if (!read_request(link, buffer, request)) break;
    request.secure = secure;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    // Recording comes before answering, so requests that hang or are dropped still appear in
    // requests().
    const ScriptedResponse response = answer_to(request);
    // The delay applies to every behaviour; a stop during the delay ends the connection without an
    // answer.
    if (!wait_or_stop(response.delay)) break;
    if (response.behaviour == Behaviour::Hang) {
      // Holds the connection open until destruction, or for a day, then closes it without having
      // sent a byte.
      wait_or_stop(std::chrono::hours(24));
      break;
    }
    if (response.behaviour == Behaviour::Drop) break;
    if (response.behaviour == Behaviour::Raw) {
      send_all(link, response.raw);
      break;
    }
    if (response.behaviour == Behaviour::Stall) {
      // The head announces the full Content-Length, so the client waits for bytes that never come.
      send_all(link, response_head(response, response.close) +
                         response.body.substr(0, response.stall_after));
      wait_or_stop(std::chrono::hours(24));
      break;
    }
    if (response.behaviour == Behaviour::Trickle) {
      // This head has no length and says the connection will close. The body repeats byte by byte,
      // wrapping with at % size, until a send fails or the fake stops. An empty body sends only
      // the head.
      bool sent = send_all(link, response_head(response, true, true));
      for (std::size_t at = 0; sent && !response.body.empty(); ++at) {
        sent = wait_or_stop(response.trickle_pause) &&
               send_all(link, response.body.substr(at % response.body.size(), 1));
      }
      break;
    }
    const bool closing = response.close || wants_close(request);
    if (!send_all(link, response_head(response, closing) + response.body)) break;
    if (closing) {
      // Over TLS this sends close_notify before the socket is closed.
      if (link.ssl) SSL_shutdown(link.ssl.get());
      break;
    }
  }
  // The descriptor leaves open_fds_ under the lock before it is closed, so the destructor never
  // shuts down a descriptor number that has been closed or reused.
  std::lock_guard<std::mutex> lock(mutex_);
  open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  ::close(fd);
}

}  // namespace qv::test
