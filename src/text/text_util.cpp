/*
 * Finds values between markers, percent-encodes text and strips spaces from UTF-8 text.
 * text_between first turns the quote placeholder in each marker into a double quote with
 * with_quotes. find_marker then walks the text by whole characters and tests each position with
 * matches_at, which folds ASCII case unless told not to. url_encode can convert the text to GBK
 * before it escapes byte by byte. trim_spaces and remove_spaces both count the ASCII space and
 * U+3000 as space, and space_at and space_length step over either.
 */
#include "text/text_util.h"

#include "text/ascii.h"
#include "text/charset.h"
#include "text/utf8.h"

namespace qv::text {
namespace {

constexpr std::string_view kQuotePlaceholder = "#引号";
constexpr std::string_view kIdeographicSpace = "\u3000";

std::string with_quotes(std::string_view marker) {
  std::string out;
  std::size_t at = 0;
  while (at < marker.size()) {
    // The placeholder begins with an ASCII byte, so it can only match where a character begins;
    // e.g. "x=#引号" becomes x=".
    if (marker.compare(at, kQuotePlaceholder.size(), kQuotePlaceholder) == 0) {
      out += '"';
      at += kQuotePlaceholder.size();
    } else {
      out += marker[at++];
    }
  }
  return out;
}

bool matches_at(std::string_view text, std::size_t at, std::string_view marker,
                bool case_sensitive) {
  // find_marker calls this only with at < text.size(), so the subtraction cannot wrap; a marker
  // that would run past the end fails here.
  if (text.size() - at < marker.size()) return false;
  for (std::size_t i = 0; i < marker.size(); ++i) {
    const char a = text[at + i];
    const char b = marker[i];
    // A differing byte fails at once when case counts; otherwise it still matches when both
    // lowercase alike, e.g. 'A' in the text against 'a' in the marker.
    if (a != b && (case_sensitive || ascii_lower(a) != ascii_lower(b))) return false;
  }
  return true;
}

// 0-based position of the marker, or npos.
std::size_t find_marker(std::string_view text, std::string_view marker, std::size_t from,
                        bool case_sensitive) {
  // A start past the end finds nothing, even for an empty marker; inside the text, an empty marker
  // reports 0 whatever `from` is.
  if (from >= text.size()) return std::string_view::npos;
  if (marker.empty()) return 0;
  // Stepping by char_length keeps every tried position on a character boundary, taking `from`
  // itself as one.
  for (std::size_t at = from; at < text.size(); at += utf8::char_length(text, at)) {
    if (matches_at(text, at, marker, case_sensitive)) return at;
  }
  return std::string_view::npos;
}

bool is_unreserved(unsigned char c) {
  return c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

bool space_at(std::string_view text, std::size_t at) {
  return text[at] == ' ' || text.compare(at, kIdeographicSpace.size(), kIdeographicSpace) == 0;
}

std::size_t space_length(std::string_view text, std::size_t at) {
  return text[at] == ' ' ? 1 : kIdeographicSpace.size();
}

}  // namespace

std::string text_between(std::string_view text, std::string_view start_marker,
                         std::string_view end_marker, int start_position, bool case_sensitive) {
  const std::string start = with_quotes(start_marker);
  const std::string end = with_quotes(end_marker);
  // 1-based to 0-based; 0 or less counts as 1, so start_position 5 searches from byte 4.
  const std::size_t from = start_position < 1 ? 0 : static_cast<std::size_t>(start_position) - 1;
  const std::size_t p = find_marker(text, start, from, case_sensitive);
  if (p == std::string_view::npos) return {};
  // The end marker is sought only after the start marker ends: in "a[b]c" with "[" and "]", p = 1,
  // s = 2, e = 3, giving "b".
  const std::size_t s = p + start.size();
  const std::size_t e = find_marker(text, end, s, case_sensitive);
  // e <= s covers an end marker right after the start marker, and an empty end marker, which
  // find_marker reports at 0.
  if (e == std::string_view::npos || e <= s) return {};
  return std::string(text.substr(s, e - s));
}

void append_percent_encoded(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  // High nibble first, then the low one; e.g. byte 0xE4 gives "%E4".
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

std::string url_encode(std::string_view text, Unreserved unreserved, Bytes bytes) {
  // With Bytes::Gbk the escapes are of the converted bytes, not of the UTF-8 ones.
  const std::string encoded =
      bytes == Bytes::Utf8 ? std::string(text) : convert_charset(text, "UTF-8", "GBK");
  std::string out;
  // An escaped byte takes three characters, so this is the most the output can need.
  out.reserve(encoded.size() * 3);
  for (const char ch : encoded) {
    const auto c = static_cast<unsigned char>(ch);
    // With Unreserved::Escaped even letters and digits are escaped: "a b" gives "%61%20%62", and
    // with Kept it gives "a%20b".
    if (unreserved == Unreserved::Kept && is_unreserved(c)) {
      out += ch;
    } else {
      append_percent_encoded(out, c);
    }
  }
  return out;
}

std::string trim_spaces(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && space_at(text, begin)) begin += space_length(text, begin);
  std::size_t end = text.size();
  while (end > begin) {
    // The end is trimmed from the back without walking characters: a trailing U+3000 is recognised
    // by its three bytes. The loop stops at begin, so a text of only spaces gives an empty string.
    if (text[end - 1] == ' ') {
      --end;
    } else if (end - begin >= kIdeographicSpace.size() &&
               text.substr(end - kIdeographicSpace.size(), kIdeographicSpace.size()) ==
                   kIdeographicSpace) {
      end -= kIdeographicSpace.size();
    } else {
      break;
    }
  }
  return std::string(text.substr(begin, end - begin));
}

std::string remove_spaces(std::string_view text) {
  // Neither a space nor the lead byte E3 of U+3000 occurs inside another UTF-8 character, so a
  // plain byte search finds only whole spaces.
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = at;
    while (next < text.size() && text[next] != ' ' && text[next] != '\xE3') ++next;
    // No space and no E3 byte remain: the rest is copied whole.
    if (next == text.size()) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, next - at));
    // An E3 byte that starts some other character is copied, and the search resumes at the next
    // byte; that character's continuation bytes are neither a space nor E3, so they go out with
    // the next run.
    if (space_at(text, next)) {
      at = next + space_length(text, next);
    } else {
      out += text[next];
      at = next + 1;
    }
  }
  return out;
}

}  // namespace qv::text
