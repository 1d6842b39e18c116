#pragma once

#include <optional>
#include <string>

#include "net/cancel_token.h"

// The program's own HTTP request: one call, one request, the body back as UTF-8 text. The fields
// of WebRequest are the call's arguments in their order; "out" fields are written by the call.
//
// With no field but the URL the request is a GET carrying the shared store's cookies and the
// header block "Referer: <url>", "Accept: */*", "Accept-Language: zh-cn",
// "Content-Type: application/x-www-form-urlencoded"; callers judge the result by its content,
// never by the status.
namespace qv::net {

inline constexpr char kDefaultAgent[] =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; NV3KD; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";

struct WebRequest {
  std::string url;        // in: a URL without scheme is read as "http://"
  int method = 0;         // in: 1 sends a POST with the body, anything else a GET
  std::string body_text;  // in: the body when body_bytes is empty
  // in/out: cookies the caller manages itself. When present the shared store is neither read nor
  // written, a non-empty text goes out as a Cookie line, and on return the text has been merged
  // with the cookies that the response set.
  std::optional<std::string> cookies;
  std::string new_cookies;  // out: name=value pairs of the response's Set-Cookie lines, by "; "
  std::string headers;      // in: extra header lines separated by CR LF; may name the User-Agent
  // out: the value of the response's Location line; when it has none and this is still empty,
  // the whole header block. Not cleared on entry.
  std::string location;
  bool no_redirect = false;             // in: a 3xx response is returned, not followed
  std::string body_bytes;               // in: the body, before body_text
  std::optional<std::string> proxy;     // in: "host:port" of a proxy for plain-HTTP requests
  std::string response_headers;         // out: raw header block, status line first
  std::string final_url;                // out: the address that answered, redirects followed
  const CancelToken* cancel = nullptr;  // in: aborts the request at once from another thread
};

// Performs the request. The result is the body's page_text (UTF-8 when the body or the headers
// say so, otherwise GBK; cut at its first NUL); empty when the URL has no host or a bad port
// (outputs untouched), when the request is cancelled (outputs untouched), or when no response
// came.
std::string web_request(WebRequest& request);

// The URL-only form that the marketplace requests use.
std::string web_request(const std::string& url, const CancelToken* cancel = nullptr);

}  // namespace qv::net
