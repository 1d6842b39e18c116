#pragma once

#include <vector>

#include "buyers/buyer_list.h"
#include "buyers/buyer_rows.h"

// Buyer lists as plain records, for tests that compare whole lists.
namespace qv::test {

inline std::vector<buyers::BuyerRow> plain_rows(const buyers::BuyerRows& rows) {
  std::vector<buyers::BuyerRow> plain;
  for (std::size_t i = 0; i < rows.size(); ++i) plain.push_back(rows.row(i));
  return plain;
}

inline std::vector<buyers::BuyerRow> plain_rows(const buyers::BuyerList& list) {
  return list.read(
      [](const buyers::BuyerRows& rows, const buyers::FailureNotes&) { return plain_rows(rows); });
}

// The rows' numbers are their positions, whatever the records say.
inline buyers::BuyerRows compact_rows(const std::vector<buyers::BuyerRow>& plain) {
  buyers::BuyerRows rows;
  for (const buyers::BuyerRow& row : plain) rows.add(row.buyer_nick, row.buyer_id, row.add_result);
  return rows;
}

}  // namespace qv::test
