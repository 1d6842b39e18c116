/*
 * Keeps the workbook's shared strings end to end in one text, with the end offset of each string,
 * and fills them from the <si> items of the shared strings part, each read by read_string_item.
 */
#include "buyers/xlsx_strings.h"

namespace qv::buyers {

bool SharedStrings::add(std::string_view string) {
  // Counts the text plus one 32-bit end per string, the new one included. The 512 MiB cap keeps
  // every end offset within uint32_t.
  const std::size_t bytes = text_.size() + string.size() + sizeof(std::uint32_t) * (size() + 1);
  if (bytes > kMaxBytes) return false;
  text_.append(string);
  ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  return true;
}

XmlPart::Problem read_shared_strings(const ZipArchive& archive, const std::string& part_name,
                                     SharedStrings& strings) {
  XmlPart part(archive, part_name);
  std::string item;
  for (QXmlStreamReader::TokenType token; (token = part.next()) != QXmlStreamReader::Invalid;) {
    if (token != QXmlStreamReader::StartElement || part.xml().name() != u"si") continue;
    // Each item starts empty because read_string_item appends.
    item.clear();
    if (!read_string_item(part, item)) return part.problem();
    if (!strings.add(item)) return XmlPart::Problem::TooLarge;
  }
  return part.problem();
}

bool read_string_item(XmlPart& part, std::string& text) {
  // Depth starts at 1 for the item already open. <t> and <rPh> are read whole, so only other
  // elements, such as rich-text runs, change the depth.
  for (int depth = 1; depth > 0;) {
    switch (part.next()) {
      case QXmlStreamReader::Invalid:
        return false;
      case QXmlStreamReader::StartElement:
        if (part.xml().name() == u"t") {
          if (!part.read_to_end_of_element(&text)) return false;
        } else if (part.xml().name() == u"rPh") {
          // Phonetic text is read past with no buffer, so it is left out.
          if (!part.read_to_end_of_element(nullptr)) return false;
        } else {
          ++depth;
        }
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace qv::buyers
