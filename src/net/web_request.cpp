/*
 * Turns a WebRequest into an HttpCall for perform and writes the answer back into the same object.
 * The URL is rebuilt from url_host, url_port and url_path. The header block gets its defaults and
 * is split into lines. When the request has its own cookie string, that string is used instead of
 * the shared store. After the call, the response headers give the Location, the new cookies and
 * their merge, and the body goes through page_text with those headers.
 */
#include "net/web_request.h"

#include "net/cookies.h"
#include "net/internet_client.h"
#include "net/url_parts.h"
#include "text/ascii.h"
#include "text/page_text.h"
#include "text/split_text.h"
#include "text/text_util.h"

namespace qv::net {
namespace {

bool contains(const std::string& text, const char* needle) {
  return text.find(needle) != std::string::npos;
}

std::string agent_of(const std::string& headers) {
  const std::string folded = text::ascii_lowercase(headers);
  const std::string marker = "user-agent:";
  const std::size_t at = folded.find(marker);
  // Without a User-Agent line the default agent is used; otherwise the value runs to the next CRLF
  // or to the end.
  if (at == std::string::npos) return kDefaultAgent;
  const std::size_t begin = at + marker.size();
  const std::size_t end = headers.find("\r\n", begin);
  return text::trim_spaces(std::string_view(headers).substr(
      begin, end == std::string::npos ? std::string::npos : end - begin));
}

// The header block: the caller's lines, then each default that the block does not name yet.
std::string header_block(const WebRequest& request) {
  std::string block = request.headers;
  // Only the Referer can be the block's first line, so only it checks for an empty block before
  // adding its CRLF.
  if (!contains(block, "Referer:")) {
    block += (block.empty() ? "Referer: " : "\r\nReferer: ") + request.url;
  }
  if (!contains(block, "Accept:")) block += "\r\nAccept: */*";
  if (!contains(block, "Accept-Language:")) block += "\r\nAccept-Language: zh-cn";
  if (!contains(block, "Content-Type:")) {
    block += "\r\nContent-Type: application/x-www-form-urlencoded";
  }
  if (request.cookies && !request.cookies->empty()) block += "\r\nCookie: " + *request.cookies;
  return block;
}

// The block's lines; a lone CR or LF also ends a line, so no text can forge an empty line that
// would end the request's headers early.
std::vector<std::string> header_lines(const std::string& block) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : block) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Path and query as sent: bytes that may not stand in a request line are percent-encoded.
std::string wire_path(const std::string& path) {
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    // Control bytes, space, DEL, non-ASCII bytes and '#' are encoded; '%' passes through, so a
    // path that is already encoded stays as it is.
    if (c <= 0x20 || c >= 0x7F || c == '#') {
      text::append_percent_encoded(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

// Location, Set-Cookie and the cookie merge from the response's header block.
void read_response_headers(WebRequest& request) {
  request.new_cookies.clear();
  for (const std::string& line : text::split_text(request.response_headers, "\r\n")) {
    if (contains(line, "Location:")) request.location = header_value(line);
    if (contains(line, "Set-Cookie")) {
      // Each cookie's name=value is the text between "Set-Cookie:" and its first ';'; entries are
      // joined with "; " and the last separator is cut, e.g. "a=1; b=2".
      request.new_cookies += text::trim_spaces(text::text_between(line, "Set-Cookie:", ";")) + "; ";
    }
  }
  request.new_cookies.resize(request.new_cookies.size() < 2 ? 0 : request.new_cookies.size() - 2);
  if (request.cookies) merge_cookies(*request.cookies, request.new_cookies);
  if (request.location.empty()) request.location = request.response_headers;
}

}  // namespace

std::string web_request(WebRequest& request) {
  const std::string host = url_host(request.url);
  const int port = url_port(request.url);
  // url_port gives 0 for a malformed port, which passes this check and then leaves the port off
  // the rebuilt URL.
  if (host.empty() || port < 0 || port > 65535) return {};
  const bool https = is_https(request.url);

  HttpCall call;
  call.url = (https ? "https://" : "http://") + host;
  if (port != 0) call.url += ':' + std::to_string(port);
  call.url += wire_path(url_path(request.url));
  call.agent = agent_of(request.headers);
  call.header_lines = header_lines(header_block(request));
  // Method 1 is POST; the raw bytes win over the text when both are set.
  call.post = request.method == 1;
  if (call.post) call.body = request.body_bytes.empty() ? request.body_text : request.body_bytes;
  // A request that carries its own cookie string stays out of the shared store both ways: it
  // neither sends the store's cookies nor saves new ones there.
  call.use_store = !request.cookies;
  call.follow_redirects = !request.no_redirect;
  call.https_redirects_only = https;
  // A proxy is used only for plain http.
  if (request.proxy && !https) call.proxy = *request.proxy;
  call.cancel = request.cancel;

  HttpReply reply = perform(call);
  if (reply.cancelled) return {};
  request.response_headers = reply.headers;
  request.final_url = reply.url;
  read_response_headers(request);

  return text::page_text(reply.body, request.response_headers);
}

std::string web_request(const std::string& url, const CancelToken* cancel) {
  WebRequest request;
  request.url = url;
  request.cancel = cancel;
  return web_request(request);
}

}  // namespace qv::net
