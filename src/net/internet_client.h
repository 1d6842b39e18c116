#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "net/cancel_token.h"

// The program's HTTP client over libcurl. The requests of a thread go through handles of that
// thread, so connections are reused per thread; cookies, DNS answers and TLS sessions are shared
// by the whole process (curl_share.h). Connections honour the host map (host_map.h). Time-outs
// and the body limit are set here and nowhere else.
namespace qv::net {

struct Timeouts {
  long connect_seconds = 15;
  long stall_seconds = 30;   // a transfer that moves no byte for this long fails
  long total_seconds = 120;  // a server that trickles a byte now and then cannot hold a request
  std::size_t max_body_bytes = std::size_t{32} << 20;  // a larger body fails the request
};

// The time-outs of every request; tests shorten them.
void set_timeouts(Timeouts timeouts);

// The PEM file of the certificate authorities that https requests trust instead of the system's
// bundle (and of the host map's ca= entry); empty (the default) goes back to those. Certificates
// are always checked; tests in this process use this to trust their local server.
void set_ca_file(std::string path);

struct HttpCall {
  std::string url;  // full URL with scheme
  bool http_1_0 = false;
  std::string agent;
  std::vector<std::string> header_lines;  // "Name: value", sent in this order
  bool post = false;
  std::string body;       // sent with `post`
  bool use_store = true;  // send the shared store's cookies and keep the ones responses set
  bool follow_redirects = true;
  bool https_redirects_only = false;  // an https request is never redirected to plain http
  std::string proxy;                  // "host:port" of an HTTP proxy; empty: direct
  long total_seconds = 0;             // a shorter limit than the default; 0: the default
  const CancelToken* cancel = nullptr;
};

// A request that runs out of time or brings a body over the limit ends as if the host could not
// be reached: nothing responded, no body.
struct HttpReply {
  bool responded = false;  // a whole response header block arrived
  bool cancelled = false;
  std::string headers;  // raw header block of the last response, status line first
  std::string body;     // what arrived of the body, even when the transfer failed later
  std::string url;      // the address of the last response (after the redirects followed)
};

HttpReply perform(const HttpCall& call);

}  // namespace qv::net
