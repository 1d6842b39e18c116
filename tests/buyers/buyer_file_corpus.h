#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Realistic buyer files for measuring how the import tells their encodings apart: Chinese
// nicknames, Chinese mixed with ASCII, symbols and emoji, with and without buyer IDs, 1 to 100,000
// lines, CR LF or LF, written in GBK (as GB18030, so emoji survive, as in our exports), UTF-8 with
// and without a byte-order mark, and UTF-16 (either byte order) with a mark.
namespace qv::buyers::corpus {

enum class Encoding { Gbk, Utf8, Utf8WithMark, Utf16LeWithMark, Utf16BeWithMark };
inline constexpr std::size_t kEncodings = 5;
const char* encoding_name(Encoding encoding);

struct SampleFile {
  Encoding encoding;
  std::string text;   // what the file says, as UTF-8
  std::string bytes;  // the file
};

class Generator {
 public:
  explicit Generator(std::uint32_t seed);
  SampleFile next();

 private:
  std::string nickname();
  std::string hanzi();
  int below(int bound);

  std::mt19937 random_;
  std::vector<std::string> frequent_hanzi_;  // GB2312 level 1
  std::vector<std::string> other_hanzi_;     // GB2312 level 2 and GBK's additions
};

struct Figures {
  std::array<int, kEncodings> files{};
  std::array<int, kEncodings> misread{};
  std::uint64_t bytes = 0;
  double import_seconds = 0;               // decoding alone, generation left out
  std::vector<SampleFile> first_misreads;  // up to five, for the report
};

// Generates `count` files from `seed` and imports each; a file is misread when its imported text
// differs from what it says.
Figures measure(std::uint32_t seed, int count);

}  // namespace qv::buyers::corpus
