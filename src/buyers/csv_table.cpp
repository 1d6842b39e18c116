#include <algorithm>

#include "buyers/buyer_table.h"

namespace qv::buyers {
namespace {

// Reads the rows of CSV text one after another. The cells point into the text, or into a scratch
// buffer for cells that had to be rewritten (doubled quotes, text after a closing quote); the
// buffers are reused from row to row.
class CsvReader {
 public:
  CsvReader(std::string_view text, char separator) : text_(text), separator_(separator) {}

  // The next row's cells; false after the last row.
  bool next_row(TableCells& cells) {
    if (at_ >= text_.size()) return false;
    spans_.clear();
    scratch_.clear();
    while (true) {
      skip_blanks();
      spans_.push_back(without_formula_quotes(
          at_ < text_.size() && text_[at_] == '"' ? quoted_cell() : unquoted_cell()));
      if (at_ >= text_.size()) break;
      const char end = text_[at_++];
      if (end == separator_) continue;
      if (end == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
      break;
    }
    cells.resize(spans_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      const Span& span = spans_[i];
      cells[i] =
          (span.in_scratch ? std::string_view(scratch_) : text_).substr(span.begin, span.size);
    }
    return true;
  }

 private:
  // Where a cell's text lies: in the text or in the scratch buffer.
  struct Span {
    std::size_t begin;
    std::size_t size;
    bool in_scratch;
  };

  bool is_blank(char c) const { return (c == ' ' || c == '\t') && c != separator_; }
  bool ends_cell(char c) const { return c == separator_ || c == '\n' || c == '\r'; }

  void skip_blanks() {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
  }

  // The text from `at_` up to the cell's end, without the blanks at its end.
  std::string_view rest_of_cell() {
    const std::size_t begin = at_;
    while (at_ < text_.size() && !ends_cell(text_[at_])) ++at_;
    std::size_t end = at_;
    while (end > begin && is_blank(text_[end - 1])) --end;
    return text_.substr(begin, end - begin);
  }

  Span unquoted_cell() {
    const std::string_view cell = rest_of_cell();
    return {static_cast<std::size_t>(cell.data() - text_.data()), cell.size(), false};
  }

  // A cell that begins with a quote: up to the closing quote, a doubled quote standing for one;
  // text between the closing quote and the cell's end is kept after it. Without a closing quote
  // the cell takes the rest of the text.
  Span quoted_cell() {
    std::size_t begin = ++at_;
    std::size_t scratch_begin = std::string::npos;
    auto to_scratch = [&](std::string_view piece) {
      if (scratch_begin == std::string::npos) scratch_begin = scratch_.size();
      scratch_.append(piece);
    };
    std::string_view last_piece;
    while (true) {
      const std::size_t quote = text_.find('"', at_);
      if (quote == std::string_view::npos) {
        last_piece = text_.substr(begin);
        at_ = text_.size();
        break;
      }
      if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
        to_scratch(text_.substr(begin, quote + 1 - begin));
        at_ = begin = quote + 2;
        continue;
      }
      last_piece = text_.substr(begin, quote - begin);
      at_ = quote + 1;
      break;
    }
    const std::string_view after_quote = rest_of_cell();
    if (scratch_begin == std::string::npos && after_quote.empty()) {
      return {static_cast<std::size_t>(last_piece.data() - text_.data()), last_piece.size(), false};
    }
    to_scratch(last_piece);
    scratch_.append(after_quote);
    return {scratch_begin, scratch_.size() - scratch_begin, true};
  }

  // ="…" as its inner text.
  Span without_formula_quotes(Span span) const {
    const std::string_view cell =
        (span.in_scratch ? std::string_view(scratch_) : text_).substr(span.begin, span.size);
    if (cell.size() >= 3 && cell[0] == '=' && cell[1] == '"' && cell.back() == '"') {
      span.begin += 2;
      span.size -= 3;
    }
    return span;
  }

  std::string_view text_;
  char separator_;
  std::size_t at_ = 0;
  std::vector<Span> spans_;
  std::string scratch_;
};

bool has_text(const TableCells& cells) {
  return std::any_of(cells.begin(), cells.end(),
                     [](std::string_view cell) { return !cell.empty(); });
}

// Of comma, tab and semicolon, the one found most often outside quotes in the first row that
// holds anything; comma on a tie or when none is found.
char detect_separator(std::string_view text) {
  constexpr char kCandidates[] = {',', '\t', ';'};
  std::size_t counts[3] = {};
  bool in_quotes = false;
  bool row_begun = false;
  for (const char c : text) {
    if (c == '"') in_quotes = !in_quotes;
    if (in_quotes) continue;
    if (c == '\n' || c == '\r') {
      if (row_begun) break;
      continue;
    }
    row_begun = true;
    for (int i = 0; i < 3; ++i) counts[i] += c == kCandidates[i] ? 1 : 0;
  }
  const std::size_t most = static_cast<std::size_t>(std::max_element(counts, counts + 3) - counts);
  return kCandidates[most];
}

class CsvTable final : public BuyerTable {
 public:
  CsvTable(std::string text, char separator)
      : text_(std::move(text)), separator_(separator != 0 ? separator : detect_separator(text_)) {}

  std::string for_each_row(const std::function<bool(const TableCells&)>& row) const override {
    CsvReader reader(text_, separator_);
    TableCells cells;
    while (reader.next_row(cells)) {
      if (has_text(cells) && !row(cells)) break;
    }
    return {};
  }

 private:
  std::string text_;
  char separator_;
};

}  // namespace

std::unique_ptr<BuyerTable> csv_table(std::string utf8_text, char separator) {
  return std::make_unique<CsvTable>(std::move(utf8_text), separator);
}

}  // namespace qv::buyers
