#pragma once

#include <string>
#include <vector>

#include "buyers/buyer_table.h"

namespace qv::buyers::test {

using Rows = std::vector<std::vector<std::string>>;

// All the rows of the table, copied; `refusal` receives what for_each_row gives.
inline Rows rows_of(const BuyerTable& table, std::string* refusal = nullptr) {
  Rows rows;
  const std::string given = table.for_each_row([&rows](const TableCells& cells) {
    rows.emplace_back(cells.begin(), cells.end());
    return true;
  });
  if (refusal != nullptr) *refusal = given;
  return rows;
}

}  // namespace qv::buyers::test
