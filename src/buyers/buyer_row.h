#pragma once

#include <string>

namespace qv::buyers {

// The results that count as a success and as a failure.
inline constexpr char kAddedResult[] = "添加成功";
inline constexpr char kNotAddedResult[] = "添加失败";

// One row of the buyer list. An empty add_result means the run has not handled the row yet.
struct BuyerRow {
  std::string row_no;  // 1-based position when the row was added
  std::string buyer_nick;
  std::string buyer_id;  // empty when the file gave none
  std::string add_result;

  bool handled() const { return !add_result.empty(); }
  bool operator==(const BuyerRow& other) const {
    return row_no == other.row_no && buyer_nick == other.buyer_nick && buyer_id == other.buyer_id &&
           add_result == other.add_result;
  }
};

}  // namespace qv::buyers
