#include "text/utf8_or_gbk.h"

#include <bitset>
#include <string>

#include "text/charset.h"
#include "text/utf8.h"

namespace qv::text {
namespace {

constexpr std::size_t kScoredBytes = 64 * 1024;
constexpr char32_t kFirstHanzi = 0x4E00;
constexpr char32_t kLastHanzi = 0x9FFF;

using HanziSet = std::bitset<kLastHanzi - kFirstHanzi + 1>;

// The first level of GB2312 (rows B0 to D7): the 3,755 most frequent hanzi.
HanziSet frequent_hanzi() {
  std::string gbk;
  for (int row = 0xB0; row <= 0xD7; ++row) {
    for (int cell = 0xA1; cell <= 0xFE; ++cell) {
      gbk += static_cast<char>(row);
      gbk += static_cast<char>(cell);
    }
  }
  const std::string utf8 = gbk_to_utf8(gbk);
  HanziSet set;
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t c = utf8::decode(utf8, at);
    if (c >= kFirstHanzi && c <= kLastHanzi) set.set(c - kFirstHanzi);
  }
  return set;
}

// Symbols that people put into nicknames.
bool is_common_symbol(char32_t c) {
  return c == 0x00B7 ||                   // middle dot between the parts of a name
         (c >= 0x2010 && c <= 0x203B) ||  // dashes, quotes, ellipsis, reference mark
         (c >= 0x2190 && c <= 0x2199) ||  // arrows
         (c >= 0x2460 && c <= 0x249B) ||  // circled and bracketed numbers
         (c >= 0x25A0 && c <= 0x27BF) ||  // shapes, stars, hearts, dingbats
         (c >= 0x3000 && c <= 0x303F) ||  // CJK punctuation
         (c >= 0xFE30 && c <= 0xFE4F) ||  // CJK compatibility forms
         (c >= 0xFF01 && c <= 0xFF5E) ||  // full-width ASCII
         c == 0xFE0F ||                   // emoji presentation selector
         (c >= 0x1F000 && c <= 0x1FAFF);  // emoji
}

// How unlikely a character is in a buyer file: ASCII costs nothing, a frequent hanzi or symbol
// little, an unreadable byte most.
int character_cost(char32_t c) {
  static const HanziSet frequent = frequent_hanzi();
  if (c < 0x80) return 0;
  if (c == 0xFFFD) return 10;
  if (c >= kFirstHanzi && c <= kLastHanzi) return frequent.test(c - kFirstHanzi) ? 1 : 2;
  if (is_common_symbol(c)) return 1;
  if (c >= 0x3040 && c <= 0x30FF) return 2;  // kana
  return 5;
}

int text_cost(std::string_view utf8_text) {
  int cost = 0;
  for (std::size_t at = 0; at < utf8_text.size();)
    cost += character_cost(utf8::decode(utf8_text, at));
  return cost;
}

// The first bytes, up to the end of a line where one ends in them, so that neither reading is
// cut in the middle of a character.
std::string_view scored_part(std::string_view bytes) {
  if (bytes.size() <= kScoredBytes) return bytes;
  const std::size_t line_end = bytes.rfind('\n', kScoredBytes);
  return bytes.substr(0, line_end == std::string_view::npos ? kScoredBytes : line_end + 1);
}

}  // namespace

bool is_evidently_utf8(std::string_view bytes) {
  if (!utf8::is_valid(bytes)) return false;
  const std::string_view part = scored_part(bytes);
  return text_cost(part) < text_cost(gbk_to_utf8(part));
}

}  // namespace qv::text
