// Fuzz target for the texts that responses bring: header lines split by the one split rule,
// header values, URL parts and the cookie merge. The input is two texts separated by a NUL.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/cookies.h"
#include "net/url_parts.h"
#include "text/split_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  std::string first = input.substr(0, nul);
  std::string second = nul == std::string::npos ? std::string() : input.substr(nul + 1);

  for (const std::string& line : qv::text::split_text(first, "\r\n")) {
    if (line.find("\r\n") != std::string::npos) std::abort();  // a separator was stepped over
    qv::net::header_value(line);
    qv::net::url_host(line, true, true);
    qv::net::url_port(line);
    qv::net::url_path(line);
  }
  const std::string merged = qv::net::merge_cookies(first, second);
  if (merged.find(' ') != std::string::npos && merged.find("; ") == std::string::npos) {
    std::abort();  // spaces are removed from every item
  }
  return 0;
}
