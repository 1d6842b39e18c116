/*
 * Picks the decoder for a fetched page: the body check is case-sensitive and needs "utf-8" to
 * start before byte 499, while the header check lowercases ASCII letters first.
 */
#include "text/page_text.h"

#include "text/ascii.h"
#include "text/charset.h"
#include "text/text_util.h"
#include "text/utf8.h"

namespace qv::text {
namespace {

bool says_utf8(std::string_view body, std::string_view headers) {
  const std::size_t early = body.find("utf-8");
  if (early != std::string_view::npos && early < 499) return true;
  return ascii_lowercase(headers).find("utf-8") != std::string::npos;
}

}  // namespace

std::string page_text(std::string_view body, std::string_view headers) {
  body = up_to_first_nul(body);
  return says_utf8(body, headers) ? utf8::with_bad_bytes_replaced(body) : gbk_to_utf8(body);
}

}  // namespace qv::text
