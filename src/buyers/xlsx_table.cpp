#include "buyers/xlsx_table.h"

#include "buyers/xlsx_number.h"
#include "buyers/xlsx_strings.h"
#include "buyers/xlsx_workbook.h"

namespace qv::buyers {
namespace {

constexpr const char* kNotWorkbook =
    "这个文件不是Excel工作簿（.xlsx），没有导入，列表保持不变。旧版的.xls文件请先在Excel中另存为"
    ".xlsx或.csv再导入。";
constexpr const char* kNoSheet = "这个Excel文件里没有工作表，没有导入，列表保持不变。";
constexpr const char* kDamaged =
    "这个Excel文件已损坏，读不完，没有导入，列表保持不变。请在Excel中打开它、另存一份再导入。";
constexpr const char* kUnpacksTooLarge =
    "这个Excel文件解压后太大，没有导入，列表保持不变。请把表格分成几个文件再导入。";

constexpr int kMaxColumns = 16384;  // A to XFD, as in Excel

std::string refusal_for(XmlPart::Problem problem) {
  switch (problem) {
    case XmlPart::Problem::None:
      return {};
    case XmlPart::Problem::Missing:
      return kNoSheet;
    case XmlPart::Problem::Damaged:
      return kDamaged;
    case XmlPart::Problem::TooLarge:
      return kUnpacksTooLarge;
  }
  return kDamaged;
}

// The column (from 0) of a cell reference such as "C5"; -1 when it names none.
int column_of(QStringView reference) {
  int column = 0;
  qsizetype at = 0;
  for (; at < reference.size() && reference[at] >= u'A' && reference[at] <= u'Z'; ++at) {
    column = column * 26 + (reference[at].unicode() - u'A' + 1);
    if (column > kMaxColumns) return -1;
  }
  return at > 0 ? column - 1 : -1;
}

// Reads the rows of a sheet: each <row> collects its cells, which point into the shared strings
// or into a scratch text of the row; the buffers are reused from row to row.
class SheetReader {
 public:
  SheetReader(const ZipArchive& archive, const std::string& sheet, const SharedStrings& strings)
      : part_(archive, sheet), strings_(strings) {}

  std::string for_each_row(const std::function<bool(const TableCells&)>& row) {
    for (QXmlStreamReader::TokenType token; (token = part_.next()) != QXmlStreamReader::Invalid;) {
      if (token == QXmlStreamReader::StartElement && part_.xml().name() == u"row") {
        spans_.clear();
        scratch_.clear();
        next_column_ = 0;
      } else if (token == QXmlStreamReader::StartElement && part_.xml().name() == u"c") {
        if (!read_cell()) return refusal_for(damage());
      } else if (token == QXmlStreamReader::EndElement && part_.xml().name() == u"row") {
        if (fill_cells() && !row(cells_)) return {};
      }
    }
    return refusal_for(part_.problem());
  }

 private:
  // Where a cell's text lies: in the shared strings, or in the scratch text.
  struct Span {
    std::string_view shared;
    std::size_t begin = 0;
    std::size_t size = 0;
  };

  XmlPart::Problem damage() const {
    return part_.problem() == XmlPart::Problem::None ? XmlPart::Problem::Damaged : part_.problem();
  }

  enum class CellType { Number, SharedString, Boolean, Text };

  static CellType cell_type(QStringView type) {
    if (type.isEmpty() || type == u"n") return CellType::Number;
    if (type == u"s") return CellType::SharedString;
    if (type == u"b") return CellType::Boolean;
    return CellType::Text;  // str (a formula's result), inlineStr, e (an error), d (a date)
  }

  // The cell just started, placed at its column; false when the sheet is damaged.
  bool read_cell() {
    const QXmlStreamAttributes attributes = part_.xml().attributes();
    const int column = attributes.hasAttribute(QLatin1StringView("r"))
                           ? column_of(attributes.value(QLatin1StringView("r")))
                           : next_column_;
    if (column < 0) return false;
    const CellType type = cell_type(attributes.value(QLatin1StringView("t")));
    value_.clear();
    for (QXmlStreamReader::TokenType token;
         (token = part_.next()) != QXmlStreamReader::EndElement;) {
      if (token == QXmlStreamReader::Invalid) return false;
      if (token != QXmlStreamReader::StartElement) continue;
      const QStringView name = part_.xml().name();
      const bool read = name == u"v"    ? part_.read_to_end_of_element(&value_)
                        : name == u"is" ? read_string_item(part_, value_)
                                        : part_.read_to_end_of_element(nullptr);
      if (!read) return false;
    }
    const auto at = static_cast<std::size_t>(column);
    if (at >= spans_.size()) spans_.resize(at + 1);
    next_column_ = column + 1;
    if (type == CellType::SharedString) {
      const std::size_t index = shared_index(value_);
      if (index >= strings_.size()) return false;
      spans_[at] = {strings_.at(index), 0, 0};
      return true;
    }
    const std::size_t begin = scratch_.size();
    if (type == CellType::Number) {
      scratch_ += number_cell_text(value_);
    } else if (type == CellType::Boolean) {
      scratch_ += value_ == "1" ? "TRUE" : "FALSE";
    } else {
      scratch_ += value_;
    }
    spans_[at] = {{}, begin, scratch_.size() - begin};
    return true;
  }

  // The index that a shared-string cell holds; past the end when it holds none.
  static std::size_t shared_index(const std::string& value) {
    if (value.empty() || value.size() > 9) return std::string::npos;
    std::size_t index = 0;
    for (const char c : value) {
      if (c < '0' || c > '9') return std::string::npos;
      index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return index;
  }

  // The row's cells from their spans; false when none holds any text.
  bool fill_cells() {
    cells_.resize(spans_.size());
    bool has_text = false;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      const Span& span = spans_[i];
      cells_[i] = span.shared.data() != nullptr
                      ? span.shared
                      : std::string_view(scratch_).substr(span.begin, span.size);
      has_text = has_text || !cells_[i].empty();
    }
    return has_text;
  }

  XmlPart part_;
  const SharedStrings& strings_;
  std::vector<Span> spans_;
  std::string scratch_;
  std::string value_;
  TableCells cells_;
  int next_column_ = 0;
};

class XlsxTable final : public BuyerTable {
 public:
  XlsxTable(std::unique_ptr<ZipArchive> archive, std::string sheet, SharedStrings strings)
      : archive_(std::move(archive)), sheet_(std::move(sheet)), strings_(std::move(strings)) {}

  std::string for_each_row(const std::function<bool(const TableCells&)>& row) const override {
    return SheetReader(*archive_, sheet_, strings_).for_each_row(row);
  }

 private:
  std::unique_ptr<ZipArchive> archive_;
  std::string sheet_;
  SharedStrings strings_;
};

}  // namespace

OpenedTable open_xlsx_table(const std::string& path) {
  auto archive = std::make_unique<ZipArchive>(path);
  if (!archive->is_open()) return {nullptr, is_zip_file(path) ? kDamaged : kNotWorkbook};
  WorkbookParts parts;
  if (const XmlPart::Problem problem = find_workbook_parts(*archive, parts);
      problem != XmlPart::Problem::None) {
    return {nullptr, refusal_for(problem)};
  }
  SharedStrings strings;
  if (!parts.shared_strings.empty()) {
    // Without its part, the workbook has no shared strings: a cell that names one is damaged.
    const XmlPart::Problem problem = read_shared_strings(*archive, parts.shared_strings, strings);
    if (problem != XmlPart::Problem::None && problem != XmlPart::Problem::Missing)
      return {nullptr, refusal_for(problem)};
  }
  return {std::make_unique<XlsxTable>(std::move(archive), std::move(parts.first_sheet),
                                      std::move(strings)),
          {}};
}

}  // namespace qv::buyers
