/*
 * Three public conversions share one iconv loop, `convert`, and differ only in charset names,
 * error policy and substitute. gbk_to_utf8 and convert_charset replace unreadable input, while
 * utf8_to_gbk drops its whole result on the first error. The two fixed conversions cut their
 * output at its first NUL, and convert_charset may drop leading bytes instead. On an unknown
 * charset name, `convert` returns false before writing anything, so each caller returns an empty
 * string.
 */
#include "text/charset.h"

#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>

#include "text/text_util.h"

namespace qv::text {
namespace {

enum class OnError { Fail, Substitute };

// An empty name takes the fallback, and "GBK" in any letter case opens GB18030 (so "gbk" becomes
// "GB18030"); any other name goes to iconv unchanged.
std::string iconv_name(std::string_view name, const char* fallback) {
  if (name.empty()) return fallback;
  std::string text(name);
  if (strcasecmp(text.c_str(), "GBK") == 0) return "GB18030";
  return text;
}

// Converts the input straight into `out`, which grows as needed; false when the names are unknown
// or, with OnError::Fail, on any bad input.
bool convert(std::string_view input, const std::string& from, const std::string& to,
             OnError on_error, std::string_view substitute, std::string& out) {
  // iconv_open takes the target first, then the source.
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Room for GBK to UTF-8, which grows a text by half at most.
  out.assign(input.size() + input.size() / 2 + 16, '\0');
  std::size_t used = 0;
  char* in_ptr = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  bool ok = true;
  // Once the input is used up, one more call with null input writes whatever shift state the
  // converter still holds; the loop ends when that call succeeds.
  bool flushing = false;
  while (true) {
    // Both pointers are rebuilt from `used` on every pass, because a resize may move the buffer.
    char* out_ptr = out.data() + used;
    std::size_t out_left = out.size() - used;
    const std::size_t rc = flushing ? iconv(cd, nullptr, nullptr, &out_ptr, &out_left)
                                    : iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    used = static_cast<std::size_t>(out_ptr - out.data());
    if (rc != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    // The output ran out of room: in_ptr and `used` already mark where iconv stopped, so the
    // buffer doubles and the same call resumes.
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (on_error == OnError::Fail) {
      ok = false;
      break;
    }
    // EILSEQ or EINVAL: one unreadable byte (or a cut-off tail) becomes the substitute.
    if (out.size() - used < substitute.size()) out.resize(out.size() * 2 + substitute.size());
    out.replace(used, substitute.size(), substitute);
    used += substitute.size();
    // Skipping exactly one byte and retrying lets iconv resynchronise; each byte of a cut-off tail
    // may give its own substitute.
    ++in_ptr;
    --in_left;
  }
  // This drops the unused room, on the failing path as well.
  out.resize(used);
  iconv_close(cd);
  return ok;
}

}  // namespace

std::string gbk_to_utf8(std::string_view gbk) {
  std::string out;
  // U+FFFD takes three bytes in UTF-8, which the substitute branch makes room for.
  convert(gbk, "GB18030", "UTF-8", OnError::Substitute, "\uFFFD", out);
  out.resize(up_to_first_nul(out).size());
  return out;
}

std::string utf8_to_gbk(std::string_view utf8) {
  std::string out;
  if (!convert(utf8, "UTF-8", "GB18030", OnError::Fail, {}, out)) return {};
  out.resize(up_to_first_nul(out).size());
  return out;
}

std::string convert_charset(std::string_view bytes, std::string_view from_charset,
                            std::string_view to_charset, std::optional<std::size_t> skip_bytes) {
  std::string out;
  if (!convert(bytes, iconv_name(from_charset, "UTF-8"), iconv_name(to_charset, "GBK"),
               OnError::Substitute, "?", out)) {
    return {};
  }
  // A skip longer than the output empties it without throwing.
  if (skip_bytes) out.erase(0, std::min(*skip_bytes, out.size()));
  return out;
}

}  // namespace qv::text
