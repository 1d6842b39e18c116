// Writes a few well-formed images as the fuzzer's starting corpus into the given folder.
#include <fstream>

#include "support/pe/pe_writer.h"

int main(int argc, char** argv) {
  // Exit status 2 when the output folder is not the single argument.
  if (argc != 2) return 2;
  using namespace qv::test;
  PeLayout with_everything;
  with_everything.sections = {PeSection{"\xC3", 0x60000020},
                              PeSection{std::string(16, 'd'), 0xC0000040}};
  // Covers an import by name and one by ordinal (empty name with ordinal 1), two exports, and two
  // relocations in the second section.
  with_everything.imports = {{"skinhost.dll", {{"skinhost_apply"}, {"", 1}}}};
  with_everything.exports = {{"SkinH_AttachRes", section_rva(0)},
                             {"SkinH_AdjustHSV", section_rva(0)}};
  with_everything.relocations = {section_rva(1), section_rva(1) + 8};
  // A 32-bit variant without an import lookup table and a bare one-section image widen the corpus.
  PeLayout small = with_everything;
  small.pe32_plus = false;
  small.imports[0].lookup_table = false;
  PeLayout bare;
  bare.sections = {PeSection{"", 0x02000040}};
  int n = 0;
  for (const PeLayout& layout : {with_everything, small, bare}) {
    // The files are named seed0, seed1 and seed2, in that order.
    std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary)
        << write_pe(layout).bytes;
  }
  return 0;
}
