#pragma once

#include <cmath>
#include <cstdio>

// One figure in the form scripts/bench collects into its table, beside the program's own report:
//   BENCH <name>|<figure>|<unit>|<baseline>|<ratio>
// Every figure is a cost (time or memory: lower is better) and the ratio is baseline / figure, so
// above 1 the figure beats its baseline. Names hold no '|'. Numbers keep four significant digits,
// without exponent.
namespace qv::bench {

inline int decimals_for(double value) {
  if (value == 0) return 0;
  const int digits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
  return digits >= 4 ? 0 : digits <= -3 ? 6 : 4 - digits;
}

inline void print_line(const char* name, double figure, const char* unit, double baseline) {
  std::printf("BENCH %s|%.*f|%s|%.*f|%.2f\n", name, decimals_for(figure), figure, unit,
              decimals_for(baseline), baseline, figure > 0 ? baseline / figure : 0.0);
}

}  // namespace qv::bench
