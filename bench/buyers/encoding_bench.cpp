// How the import tells buyer files' encodings apart, over 100,000 generated files: misreads per
// encoding, and the time of decoding beside a baseline that takes every valid UTF-8 file as UTF-8
// (the rule that misread GBK nicknames).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_line.h"
#include "buyers/buyer_file_corpus.h"
#include "text/charset.h"
#include "text/text_util.h"
#include "text/utf8.h"

namespace {

using namespace qv::buyers::corpus;

constexpr std::uint32_t kSeed = 20240611;

// The baseline: a byte-order mark decides, and any valid UTF-8 without one is UTF-8.
std::string decode_valid_utf8_as_utf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    return qv::text::utf8::with_bad_bytes_replaced(bytes.substr(3));
  const std::string_view text = qv::text::up_to_first_nul(bytes);
  return qv::text::utf8::is_valid(text) ? std::string(text) : qv::text::gbk_to_utf8(text);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const Figures figures = measure(kSeed, count);

  Generator generator(kSeed);
  double baseline_seconds = 0;
  int baseline_misread = 0;
  for (int i = 0; i < count; ++i) {
    const SampleFile file = generator.next();
    if (file.encoding == Encoding::Utf16LeWithMark || file.encoding == Encoding::Utf16BeWithMark) {
      continue;  // decoded the same way by both rules; their time is in the figure
    }
    const auto start = std::chrono::steady_clock::now();
    const bool misread = decode_valid_utf8_as_utf8(file.bytes) != file.text;
    baseline_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    baseline_misread += misread ? 1 : 0;
  }

  std::printf("%d generated buyer files, %.1f MB\n", count, figures.bytes / 1e6);
  int misread = 0;
  for (std::size_t e = 0; e < kEncodings; ++e) {
    std::printf("  %-20s %6d files, %d misread\n", encoding_name(static_cast<Encoding>(e)),
                figures.files[e], figures.misread[e]);
    misread += figures.misread[e];
  }
  for (const SampleFile& file : figures.first_misreads) {
    std::printf("  misread %s file: %.80s\n", encoding_name(file.encoding), file.text.c_str());
  }
  std::printf("misread: %d (valid UTF-8 taken as UTF-8: %d)\n", misread, baseline_misread);
  std::printf("decoding: %.2f s (valid UTF-8 taken as UTF-8, without UTF-16 files: %.2f s)\n",
              figures.import_seconds, baseline_seconds);
  qv::bench::print_line("buyer file encodings, 100,000 files", figures.import_seconds, "s",
                        baseline_seconds);
  return misread == 0 ? 0 : 1;
}
