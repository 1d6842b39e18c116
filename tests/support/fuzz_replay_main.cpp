// The driver of a fuzz target in the ordinary build: feeds it every seed file, then a fixed
// number of inputs made from the seeds by byte flips, cuts, splices and insertions, so that CI
// builds every target and runs it over a repeatable slice of odd input. scripts/fuzz runs the
// same target under libFuzzer instead.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kMutations = 20000;

std::vector<std::string> read_seeds(const std::filesystem::path& folder) {
  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string mutate(std::string input, const std::vector<std::string>& seeds, std::mt19937& random) {
  const auto pick = [&random](std::size_t bound) {
    return bound == 0 ? std::size_t{0}
                      : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  };
  static constexpr char kTricky[] = {'\0',   '\r',   '\n',   ' ',    '"',    '&',
                                     ';',    '=',    '<',    '>',    '\x80', '\xA1',
                                     '\xC0', '\xE2', '\xED', '\xF0', '\xFE', '\xFF'};
  for (int step = 0, steps = 1 + static_cast<int>(pick(4)); step < steps; ++step) {
    switch (pick(5)) {
      case 0:
        if (!input.empty()) input[pick(input.size())] = static_cast<char>(pick(256));
        break;
      case 1:
        input.insert(pick(input.size() + 1), 1, kTricky[pick(sizeof kTricky)]);
        break;
      case 2:
        if (!input.empty()) input.erase(pick(input.size()), 1 + pick(8));
        break;
      case 3: {
        const std::string& other = seeds[pick(seeds.size())];
        const std::size_t from = pick(other.size() + 1);
        input.insert(pick(input.size() + 1), other, from, pick(other.size() - from + 1));
        break;
      }
      default:
        input.resize(pick(input.size() + 1));
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> seeds = read_seeds(argv[1]);
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds in %s\n", argv[1]);
    return 2;
  }
  run("");
  for (const std::string& seed : seeds) run(seed);
  std::mt19937 random(20261213);
  for (int i = 0; i < kMutations; ++i) {
    run(mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], seeds, random));
  }
  std::printf("%zu seeds and %d mutations passed\n", seeds.size(), kMutations);
  return 0;
}
