/*
 * Parses the host map text and keeps one process-wide copy behind a mutex. host_map fills that
 * copy from the environment only on its first call, so a set_host_map made before that call wins
 * over the environment, and a later one replaces the copy. Each call returns a copy.
 * parse_host_map drops any entry whose host, address or port fails a check, and a repeated host
 * keeps its last value.
 */
#include "net/host_map.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "text/ascii.h"
#include "text/split_text.h"
#include "text/text_util.h"

namespace qv::net {
namespace {

std::mutex map_mutex;
std::optional<HostMap> current_map;

bool is_host_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
}

bool valid_address(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) return false;
  const std::string port = address.substr(colon + 1);
  // The length check comes first, so stoi never sees more than five digits; "99999" passes the
  // digit test but fails the 65535 bound.
  return port.size() <= 5 &&
         std::all_of(port.begin(), port.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) &&
         std::stoi(port) <= 65535;
}

// The part before ":port" is 127.0.0.0/8, an IPv6 loopback in brackets or localhost.
bool is_loopback(const std::string& address) {
  const std::string host = address.substr(0, address.rfind(':'));
  if (text::ascii_lowercase(host) == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
         inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 &&
         std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

}  // namespace

HostMap parse_host_map(std::string_view text) {
  HostMap map;
  for (const std::string& entry : text::split_text(text, ",")) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    const std::string host = text::ascii_lowercase(text::trim_spaces(entry.substr(0, equals)));
    const std::string value = text::trim_spaces(entry.substr(equals + 1));
    // A "ca" key sets the trust file; an empty value keeps the earlier one.
    if (host == "ca") {
      if (!value.empty()) map.ca_file = value;
      continue;
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_char)) continue;
    if (!valid_address(value)) continue;
    if (!is_loopback(value)) {
      std::fprintf(stderr, "QUORVANE_HOST_MAP: %s=%s ignored, not a loopback address\n",
                   host.c_str(), value.c_str());
      continue;
    }
    map.addresses[host] = value;
  }
  return map;
}

void set_host_map(HostMap map) {
  std::lock_guard<std::mutex> lock(map_mutex);
  current_map = std::move(map);
}

HostMap host_map() {
  std::lock_guard<std::mutex> lock(map_mutex);
  if (!current_map) {
    const char* text = std::getenv("QUORVANE_HOST_MAP");
    current_map = parse_host_map(text == nullptr ? "" : text);
  }
  return *current_map;
}

}  // namespace qv::net
