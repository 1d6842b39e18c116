/*
 * Checks number_cell_text, which turns a number as a sheet cell stores it into the text shown for
 * it. Whole values, written plainly or with an exponent, become plain digits with no leading
 * zeros, plus sign or sign on zero. Fractions, negative exponents, values too long for a double to
 * hold exactly, and anything that is not a number come back exactly as written.
 */
#include "buyers/xlsx_number.h"

#include <gtest/gtest.h>

namespace qv::buyers {
namespace {

TEST(NumberCellText, WholeNumbersAsDigitsOthersAsWritten) {
  struct Case {
    const char* written;
    const char* text;
  };
  for (const Case& c : {
           Case{"2984123456789", "2984123456789"},
           Case{"2.984123456789E12", "2984123456789"},
           Case{"2.984123456789e+12", "2984123456789"},
           Case{"2.9841234567E12", "2984123456700"},
           Case{"12.0", "12"},
           Case{"0012", "12"},
           Case{"0", "0"},
           Case{"-0.0", "0"},
           Case{"-42", "-42"},
           Case{"+7", "7"},
           Case{"1E5", "100000"},
           Case{"12345678901234567890", "12345678901234567890"},
           Case{"1.5", "1.5"},
           Case{"0.1", "0.1"},
           Case{"1E-3", "1E-3"},
           Case{"1.23456789012E10", "1.23456789012E10"},
           Case{"1E20", "1E20"},  // 21 digits: more than a double holds
           Case{"123456789012345678901", "123456789012345678901"},
           Case{"1E99999", "1E99999"},
           Case{"", ""},
           Case{"-", "-"},
           Case{".", "."},
           Case{"1e", "1e"},
           Case{"12abc", "12abc"},
           Case{"#N/A", "#N/A"},
       }) {
    EXPECT_EQ(number_cell_text(c.written), c.text) << c.written;
  }
}

}  // namespace
}  // namespace qv::buyers
