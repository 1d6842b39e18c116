#pragma once

#include <cstdio>

// One figure in the form scripts/bench collects into its table, beside the program's own report:
//   BENCH <name>|<figure>|<unit>|<baseline>|<ratio>
// Every figure is a cost (time or memory: lower is better) and the ratio is baseline / figure, so
// above 1 the figure beats its baseline. Names hold no '|'.
namespace qv::bench {

inline void print_line(const char* name, double figure, const char* unit, double baseline) {
  std::printf("BENCH %s|%.4g|%s|%.4g|%.2f\n", name, figure, unit, baseline,
              figure > 0 ? baseline / figure : 0.0);
}

}  // namespace qv::bench
