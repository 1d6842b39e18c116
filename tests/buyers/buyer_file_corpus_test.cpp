/*
 * Runs the corpus measurement as a test. It requires that no encoding has a misread file, printing
 * the per-encoding counts and up to five misread texts cut to 200 bytes. It also checks that two
 * generators with the same seed emit identical bytes, and that 200 files include every encoding.
 */
#include "buyers/buyer_file_corpus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace qv::buyers::corpus {
namespace {

// A few thousand generated files on every test run; QUORVANE_CORPUS_FILES=100000 for the full
// measurement (bench/buyers/encoding_bench runs it with its timing).
TEST(BuyerFileCorpus, NoGeneratedFileIsMisread) {
  const char* count_text = std::getenv("QUORVANE_CORPUS_FILES");
  // Without the variable, 3000 files are made; atoi turns text it cannot parse into 0, and 0 files
  // generate nothing.
  const int count = count_text != nullptr ? std::atoi(count_text) : 3000;
  // A fixed seed makes every run generate and check the same files.
  const Figures figures = measure(20240611, count);
  for (std::size_t e = 0; e < kEncodings; ++e) {
    std::cout << encoding_name(static_cast<Encoding>(e)) << ": " << figures.files[e] << " files, "
              << figures.misread[e] << " misread\n";
    EXPECT_EQ(figures.misread[e], 0) << encoding_name(static_cast<Encoding>(e));
  }
  for (const SampleFile& file : figures.first_misreads) {
    ADD_FAILURE() << encoding_name(file.encoding)
                  << " file misread, it says: " << file.text.substr(0, 200);
  }
}

TEST(BuyerFileCorpus, GeneratorCoversEveryEncodingAndIsRepeatable) {
  Generator first(7), second(7);
  std::array<int, kEncodings> seen{};
  for (int i = 0; i < 200; ++i) {
    const SampleFile a = first.next();
    const SampleFile b = second.next();
    ASSERT_EQ(a.bytes, b.bytes);
    ++seen[static_cast<std::size_t>(a.encoding)];
  }
  for (int count : seen) EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace qv::buyers::corpus
