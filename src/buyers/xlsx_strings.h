#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "buyers/xml_part.h"

// The strings of a workbook: the shared ones that cells name by number, and the rich text of a
// string item.
namespace qv::buyers {

// The workbook's shared strings as UTF-8, all in one text.
class SharedStrings {
 public:
  // Their memory stays within this size; a workbook with more is too large to read.
  static constexpr std::size_t kMaxBytes = std::size_t{512} << 20;

  std::size_t size() const { return ends_.size(); }
  std::string_view at(std::size_t index) const {
    const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
  }
  // False, adding nothing, when the strings would outgrow kMaxBytes.
  bool add(std::string_view string);

 private:
  std::string text_;
  std::vector<std::uint32_t> ends_;
};

// Reads the shared strings part (the <si> items) of the archive.
XmlPart::Problem read_shared_strings(const ZipArchive& archive, const std::string& part_name,
                                     SharedStrings& strings);

// Appends the text of the string item (<si> or <is>) just started: its <t>, or the <t> of each of
// its rich-text runs, leaving out phonetic guides. False when the document cannot go on.
bool read_string_item(XmlPart& part, std::string& text);

}  // namespace qv::buyers
