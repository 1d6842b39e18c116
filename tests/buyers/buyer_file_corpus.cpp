/*
 * Generates reproducible sample buyer files and measures how decode_buyer_file reads them back. A
 * Generator seeded with one number builds two pools of hanzi by decoding two-byte GBK codes. It
 * then draws nicknames of several shapes, adds optional IDs, joins them with one line ending and
 * encodes the result in one of five encodings. measure runs the generator count times and times
 * only the decoding. It counts, per encoding, the files whose decoded text differs from the UTF-8
 * text they were made from, and keeps the first five such files.
 */
#include "buyers/buyer_file_corpus.h"

#include <chrono>

#include "buyers/buyer_file.h"
#include "text/charset.h"
#include "text/utf8.h"

namespace qv::buyers::corpus {
namespace {

// The hanzi of GBK rows first_row..last_row, cells first_cell..last_cell, as UTF-8.
void add_gbk_range(std::vector<std::string>& out, int first_row, int last_row, int first_cell,
                   int last_cell) {
  // Each byte pair is decoded from GBK and kept only when its first code point lies in
  // U+4E00..U+9FFF, so each pool holds only hanzi whatever else the range contains.
  for (int row = first_row; row <= last_row; ++row) {
    for (int cell = first_cell; cell <= last_cell; ++cell) {
      if (cell == 0x7F) continue;
      const std::string gbk{static_cast<char>(row), static_cast<char>(cell)};
      const std::string utf8 = text::gbk_to_utf8(gbk);
      std::size_t at = 0;
      const char32_t c = text::utf8::decode(utf8, at);
      if (c >= 0x4E00 && c <= 0x9FFF) out.push_back(utf8);  // hanzi only, no private use
    }
  }
}

// Unchecked indexing: every caller passes an index drawn by below with the vector's size.
const std::string& pick(const std::vector<std::string>& from, int index) {
  return from[static_cast<std::size_t>(index)];
}

std::string code_point(char32_t c) {
  std::string out;
  text::utf8::append(out, c);
  return out;
}

const std::vector<std::string> kSymbols = {"·",  "～", "★",  "☆",  "♥",  "❤",  "の",
                                           "【", "】", "（", "）", "、", "。", "！",
                                           "♂",  "♀",  "丶", "〆", "ゞ", "︶"};

// Encodes UTF-8 as UTF-16 without a mark, two bytes per unit in the chosen order. Code points from
// U+10000 up become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving 0xD800 + 0x3D =
// 0xD83D and 0xDC00 + 0x200 = 0xDE00.
std::string utf16(const std::string& utf8, bool big_endian) {
  std::string out;
  auto put = [&](char32_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  };
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t c = text::utf8::decode(utf8, at);
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

}  // namespace

const char* encoding_name(Encoding encoding) {
  switch (encoding) {
    case Encoding::Gbk:
      return "GBK";
    case Encoding::Utf8:
      return "UTF-8";
    case Encoding::Utf8WithMark:
      return "UTF-8 with mark";
    case Encoding::Utf16LeWithMark:
      return "UTF-16LE with mark";
    case Encoding::Utf16BeWithMark:
      return "UTF-16BE with mark";
  }
  return "";
}

// The pools are filled in a fixed order before any draw, so one seed always yields the same
// sequence of files.
Generator::Generator(std::uint32_t seed) : random_(seed) {
  add_gbk_range(frequent_hanzi_, 0xB0, 0xD7, 0xA1, 0xFE);
  add_gbk_range(other_hanzi_, 0xD8, 0xF7, 0xA1, 0xFE);
  add_gbk_range(other_hanzi_, 0x81, 0xA0, 0x40, 0xFE);
}

// Draws uniformly from 0 to bound - 1, so bound must be positive.
int Generator::below(int bound) {
  return std::uniform_int_distribution<int>(0, bound - 1)(random_);
}

std::string Generator::hanzi() {
  // About 92 draws in 100 come from the frequent pool.
  const std::vector<std::string>& pool = below(100) < 92 ? frequent_hanzi_ : other_hanzi_;
  return pick(pool, below(static_cast<int>(pool.size())));
}

std::string Generator::nickname() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  auto letters = [&](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += kLetters[below(52)];
    return out;
  };
  auto digits = [&](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>('0' + below(10));
    return out;
  };
  auto chinese = [&](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += hanzi();
    return out;
  };
  // Out of 100 draws: 35 give 1 to 5 hanzi, and 15 give hanzi followed by letters or digits. 10
  // give tb with digits, or letters, then up to two hanzi. 12 give letters, an optional underscore
  // and up to four digits. 14 put a symbol between or around hanzi, and the last 14 end in one
  // emoji.
  const int kind = below(100);
  if (kind < 35) return chinese(1 + below(5));
  if (kind < 50)
    return chinese(1 + below(3)) + (below(2) ? letters(1 + below(4)) : digits(1 + below(4)));
  if (kind < 60)
    return (below(2) ? "tb" + digits(4 + below(6)) : letters(2 + below(6))) + chinese(below(3));
  if (kind < 72) return letters(3 + below(8)) + (below(2) ? "_" : "") + digits(below(5));
  if (kind < 86) {
    const std::string& symbol = pick(kSymbols, below(static_cast<int>(kSymbols.size())));
    return below(2) ? chinese(1 + below(2)) + symbol + chinese(1 + below(3))
                    : symbol + chinese(1 + below(4)) + symbol;
  }
  // Three times in four the emoji comes from U+1F300..U+1F64F, otherwise from U+1F900..U+1F9FF;
  // both draws are made either way.
  char32_t emoji = 0x1F300 + static_cast<char32_t>(below(0x350));  // pictographs, faces, transport
  if (below(4) == 0) emoji = 0x1F900 + static_cast<char32_t>(below(0x100));
  return below(3) ? chinese(1 + below(4)) + code_point(emoji)
                  : letters(2 + below(5)) + code_point(emoji);
}

SampleFile Generator::next() {
  SampleFile file;
  const int pick = below(100);
  // The encodings are weighted 40, 35, 10, 8 and 7 in 100.
  file.encoding = pick < 40   ? Encoding::Gbk
                  : pick < 75 ? Encoding::Utf8
                  : pick < 85 ? Encoding::Utf8WithMark
                  : pick < 93 ? Encoding::Utf16LeWithMark
                              : Encoding::Utf16BeWithMark;
  // Mostly short files (where an accident is likeliest), some long, a few very long.
  const int size_class = below(1000);
  // Out of 1000: 400 files of 1 to 3 lines, 300 of 4 to 50, 250 of 51 to 2000, 49 of 2001 to 20000
  // and one of 20001 to 100000.
  const int lines = size_class < 400   ? 1 + below(3)
                    : size_class < 700 ? 4 + below(47)
                    : size_class < 950 ? 51 + below(1950)
                    : size_class < 999 ? 2001 + below(18000)
                                       : 20001 + below(80000);
  const int ids = below(3);  // none, all, or some lines with a buyer ID
  const char* line_end = below(5) == 0 ? "\n" : "\r\n";
  for (int i = 0; i < lines; ++i) {
    file.text += nickname();
    // An ID is a space, a digit from 1 to 9 and 7 to 11 more digits, so 8 to 12 digits with no
    // leading zero.
    if (ids == 1 || (ids == 2 && below(2) == 0)) {
      file.text += ' ' + std::to_string(1 + below(9));
      for (int d = 7 + below(5); d > 0; --d) file.text += static_cast<char>('0' + below(10));
    }
    // Every line but the last ends with the line ending; the last gets one 7 times in 10, so files
    // with and without a final line end both occur.
    if (i + 1 < lines || below(10) < 7) file.text += line_end;
  }
  switch (file.encoding) {
    case Encoding::Gbk:
      // text keeps the UTF-8 original, so after decoding these bytes any difference from it counts
      // as a misread.
      file.bytes = text::utf8_to_gbk(file.text);
      break;
    case Encoding::Utf8:
      file.bytes = file.text;
      break;
    case Encoding::Utf8WithMark:
      file.bytes = "\xEF\xBB\xBF" + file.text;
      break;
    case Encoding::Utf16LeWithMark:
      file.bytes = "\xFF\xFE" + utf16(file.text, false);
      break;
    case Encoding::Utf16BeWithMark:
      file.bytes = "\xFE\xFF" + utf16(file.text, true);
      break;
  }
  return file;
}

Figures measure(std::uint32_t seed, int count) {
  Generator generator(seed);
  Figures figures;
  for (int i = 0; i < count; ++i) {
    SampleFile file = generator.next();
    // The enumerator's value is the index into the per-encoding counts, which holds only while
    // Encoding lists exactly kEncodings values in order.
    const auto index = static_cast<std::size_t>(file.encoding);
    ++figures.files[index];
    figures.bytes += file.bytes.size();
    const auto start = std::chrono::steady_clock::now();
    const std::string imported = decode_buyer_file(file.bytes);
    figures.import_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (imported != file.text) {
      ++figures.misread[index];
      // The file is moved only after its bytes were counted and decoded, since nothing uses it
      // afterwards.
      if (figures.first_misreads.size() < 5) figures.first_misreads.push_back(std::move(file));
    }
  }
  return figures;
}

}  // namespace qv::buyers::corpus
