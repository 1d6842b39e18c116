/*
 * Stores buyer rows as offsets into one shared text plus a 16-byte record per row, with result
 * strings interned in results_. add_from_text records rows whose nickname and ID already lie in
 * the constructor's text, one byte apart, without copying them. add appends the pieces to text_ in
 * the same layout, so the accessors read every row the same way. Offsets and sizes must fit 32
 * bits; narrow throws std::length_error when one would not.
 */
#include "buyers/buyer_rows.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace qv::buyers {
namespace {

// Largest text size whose offsets still fit a uint32_t.
constexpr std::size_t kMaxTextSize = std::numeric_limits<std::uint32_t>::max();

std::uint32_t narrow(std::size_t size) {
  if (size > kMaxTextSize) throw std::length_error("buyer list text over 4 GiB");
  return static_cast<std::uint32_t>(size);
}

// Whether `piece` lies inside `text`.
bool within(std::string_view text, std::string_view piece) {
  // std::less_equal gives a total order over pointers even into different objects, where a plain
  // <= would be unspecified.
  const std::less_equal<const char*> not_after;
  return not_after(text.data(), piece.data()) &&
         not_after(piece.data() + piece.size(), text.data() + text.size());
}

}  // namespace

// Checked once, so any offset into the given text fits 32 bits.
BuyerRows::BuyerRows(std::string text) : text_(std::move(text)) { narrow(text_.size()); }

void BuyerRows::add_from_text(std::string_view nick, std::string_view id) {
  const bool nick_in_text = within(text_, nick);
  // The ID must start one byte after the nickname ends, since buyer_id looks at offset + nick_size
  // + 1: a nickname at 10 with size 4 needs its ID at 15.
  const bool id_follows =
      id.empty() ||
      (nick_in_text && id.data() == nick.data() + nick.size() + 1 && within(text_, id));
  if (!nick_in_text || !id_follows) {
    add(std::string(nick), std::string(id), {});  // copies first: the pieces may be in text_
    return;
  }
  // The offset fits because text_ passed narrow in the constructor; result 0 is the empty result,
  // so the row starts unhandled.
  rows_.push_back({static_cast<std::uint32_t>(nick.data() - text_.data()), narrow(nick.size()),
                   narrow(id.size()), 0});
}

void BuyerRows::add(std::string_view nick, std::string_view id, std::string_view result) {
  const std::uint32_t offset = narrow(text_.size());
  // The grown size is checked before appending, so text_ is left as it was when the row could not
  // be addressed.
  narrow(text_.size() + nick.size() + 1 + id.size());
  // The space is the separating byte that buyer_id skips.
  text_.append(nick).append(1, ' ').append(id);
  rows_.push_back({offset, static_cast<std::uint32_t>(nick.size()),
                   static_cast<std::uint32_t>(id.size()), result_index(result)});
}

std::string_view BuyerRows::buyer_nick(std::size_t index) const {
  const Row& row = rows_[index];
  return std::string_view(text_).substr(row.offset, row.nick_size);
}

std::string_view BuyerRows::buyer_id(std::size_t index) const {
  const Row& row = rows_[index];
  // This matters for rows from add_from_text: with a nickname at the very end of the text, offset
  // + nick_size + 1 is past it and substr would throw std::out_of_range.
  if (row.id_size == 0) return {};
  // Widened before adding, so the sum cannot wrap in 32 bits.
  return std::string_view(text_).substr(std::size_t{row.offset} + row.nick_size + 1, row.id_size);
}

const std::string& BuyerRows::add_result(std::size_t index) const {
  return results_[rows_[index].result];
}

BuyerRow BuyerRows::row(std::size_t index) const {
  return {row_no(index), std::string(buyer_nick(index)), std::string(buyer_id(index)),
          add_result(index)};
}

void BuyerRows::set_result(std::size_t index, std::string_view result) {
  rows_[index].result = result_index(result);
}

std::uint32_t BuyerRows::result_index(std::string_view result) {
  // An equal string reuses its index, so each distinct result is stored once; the empty string
  // sits at index 0, so an empty result gives 0 and handled() stays false.
  for (std::size_t i = 0; i < results_.size(); ++i) {
    if (results_[i] == result) return static_cast<std::uint32_t>(i);
  }
  results_.emplace_back(result);
  return narrow(results_.size() - 1);
}

}  // namespace qv::buyers
