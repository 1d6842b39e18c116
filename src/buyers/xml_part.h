#pragma once

#include <QXmlStreamReader>
#include <cstdint>
#include <string>

#include "buyers/zip_archive.h"

namespace qv::buyers {

// An XML file inside a zip (a part of a workbook), parsed while it is unpacked, a chunk at a time,
// so that a large sheet is never held whole. Unpacking stops at kMaxXmlPartBytes, and when one
// token of the XML, or the text of one element, would take more than kMaxXmlTokenBytes: a small
// zip that unpacks to a huge file costs bounded time and memory. At the end of the document the
// rest of the file is unpacked too, so that its checksum finds damaged data.
class XmlPart {
 public:
  enum class Problem { None, Missing, Damaged, TooLarge };

  static constexpr std::int64_t kMaxXmlPartBytes = std::int64_t{4} << 30;
  static constexpr std::int64_t kMaxXmlTokenBytes = std::int64_t{64} << 20;

  XmlPart(const ZipArchive& archive, const std::string& name);

  // The next token, unpacking more as needed; Invalid after the end of the document, and when it
  // cannot go on (see problem()).
  QXmlStreamReader::TokenType next();
  // The current token (name, attributes, text).
  const QXmlStreamReader& xml() const { return xml_; }
  Problem problem() const { return problem_; }

  // Reads on to the end of the element just started, appending the text within it to `text` (as
  // UTF-8) when given; false when the document cannot go on.
  bool read_to_end_of_element(std::string* text);

 private:
  void unpack_more();
  void check_rest();

  ZipEntry entry_;
  QXmlStreamReader xml_;
  Problem problem_ = Problem::None;
  bool ended_ = false;
  std::int64_t unpacked_ = 0;
  std::int64_t unpacked_since_token_ = 0;
};

}  // namespace qv::buyers
