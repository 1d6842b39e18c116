/*
 * Splits URLs into host, port and path for the request engine by lower-casing the text and cutting
 * between the scheme and the next slash. url_port and url_path both start from url_host, so they
 * read the host the same way it does.
 */
#include "net/url_parts.h"

#include <algorithm>
#include <cctype>

#include "text/ascii.h"
#include "text/text_util.h"

namespace qv::net {
namespace {

// Position of `needle` in `text` regardless of ASCII case, from `from` on.
std::size_t find_folded(std::string_view text, std::string_view needle, std::size_t from) {
  return text::ascii_lowercase(text).find(text::ascii_lowercase(needle), from);
}

}  // namespace

bool is_https(std::string_view url) { return text::ascii_lowercase(url.substr(0, 5)) == "https"; }

std::string url_host(std::string_view url, bool last_two_labels, bool keep_port) {
  std::string text = text::ascii_lowercase(url);
  if (text.empty() || text.back() != '/') text += '/';
  const bool secure = text.rfind("https://", 0) == 0;
  if (!secure && text.find("http://") == std::string::npos) text.insert(0, "http://");
  std::string host = text::text_between(text, secure ? "https://" : "http://", "/");
  if (last_two_labels) {
    const std::size_t last_dot = host.rfind('.');
    if (last_dot != std::string::npos && last_dot > 0) {
      const std::size_t previous_dot = host.rfind('.', last_dot - 1);
      if (previous_dot != std::string::npos) host.erase(0, previous_dot + 1);
    }
  }
  if (!keep_port) host = host.substr(0, host.find(':'));
  return host;
}

int url_port(std::string_view url) {
  const std::string host = url_host(url, false, true);
  const std::size_t colon = host.rfind(':');
  if (colon == std::string::npos) return is_https(url) ? 443 : 80;
  const std::string digits = host.substr(colon + 1);
  // Up to nine digits fit an int; "a.com:" and "a.com:8x" give 0, which callers can tell apart
  // from a default port.
  if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return 0;
  }
  return std::stoi(digits);
}

std::string url_path(std::string_view url) {
  // The host is looked for after the scheme, so that a host such as "t" is not found in "http".
  const std::size_t scheme_end = url.find("://");
  const std::size_t from = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  const std::size_t host_at = find_folded(url, url_host(url), from);
  if (host_at == std::string::npos) return "/";
  // The path keeps the URL's own case, since only the host's position was found on folded text.
  const std::size_t slash = url.find('/', host_at);
  if (slash == std::string_view::npos) return "/";
  return std::string(url.substr(slash));
}

std::string header_value(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  return text::trim_spaces(line.substr(colon + 1));
}

}  // namespace qv::net
