#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "buyers/buyer_row.h"

namespace qv::buyers {

// The rows of a buyer list in a compact form: every nickname and ID in one text, and per row
// 16 bytes that locate them and name the row's result. A row's ID follows its nickname and one
// separating byte in the text. A row's number is its position plus one, as it was when the row
// was added. Results come from a small set and are stored once each.
class BuyerRows {
 public:
  BuyerRows() = default;
  // Rows that will be added as pieces of `text`, which the rows keep (see add_from_text).
  explicit BuyerRows(std::string text);

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  void reserve(std::size_t count) { rows_.reserve(count); }
  // The text that the rows point into, until a row is copied in.
  std::string_view text() const { return text_; }

  // Adds a row whose nickname is a piece of the text given to the constructor and whose ID, when
  // not empty, follows it after one byte; other pieces are copied in.
  void add_from_text(std::string_view nick, std::string_view id);
  // Adds a row whose nickname, ID and result are copied in.
  void add(std::string_view nick, std::string_view id, std::string_view result);

  std::string row_no(std::size_t index) const { return std::to_string(index + 1); }
  std::string_view buyer_nick(std::size_t index) const;
  std::string_view buyer_id(std::size_t index) const;
  const std::string& add_result(std::size_t index) const;
  bool handled(std::size_t index) const { return rows_[index].result != 0; }
  BuyerRow row(std::size_t index) const;

  void set_result(std::size_t index, std::string_view result);

 private:
  struct Row {
    std::uint32_t offset;  // of the nickname in text_
    std::uint32_t nick_size;
    std::uint32_t id_size;
    std::uint32_t result;  // index into results_; 0 is the empty result
  };
  static_assert(sizeof(Row) == 16);

  std::uint32_t result_index(std::string_view result);

  std::string text_;
  std::vector<Row> rows_;
  std::vector<std::string> results_{std::string()};
};

}  // namespace qv::buyers
