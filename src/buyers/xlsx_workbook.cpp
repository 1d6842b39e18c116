#include "buyers/xlsx_workbook.h"

namespace qv::buyers {
namespace {

// The relationship ID of the workbook's first sheet; empty when it has none.
QString first_sheet_id(XmlPart& workbook) {
  for (QXmlStreamReader::TokenType token; (token = workbook.next()) != QXmlStreamReader::Invalid;) {
    if (token != QXmlStreamReader::StartElement || workbook.xml().name() != u"sheet") continue;
    for (const QXmlStreamAttribute& attribute : workbook.xml().attributes()) {
      // r:id, whatever the prefix; the relationships namespace differs in strict files.
      if (attribute.name() == u"id" && attribute.namespaceUri().endsWith(u"relationships"))
        return attribute.value().toString();
    }
    return {};
  }
  return {};
}

// A relationship's target as a path in the zip: relative to xl/, or from the root after a "/".
std::string part_path(QStringView target) {
  if (target.startsWith(u'/')) return target.mid(1).toString().toStdString();
  return "xl/" + target.toString().toStdString();
}

}  // namespace

XmlPart::Problem find_workbook_parts(const ZipArchive& archive, WorkbookParts& parts) {
  XmlPart workbook(archive, "xl/workbook.xml");
  const QString sheet_id = first_sheet_id(workbook);
  if (sheet_id.isEmpty()) {
    return workbook.problem() == XmlPart::Problem::None ? XmlPart::Problem::Missing
                                                        : workbook.problem();
  }
  XmlPart relationships(archive, "xl/_rels/workbook.xml.rels");
  for (QXmlStreamReader::TokenType token;
       (token = relationships.next()) != QXmlStreamReader::Invalid;) {
    if (token != QXmlStreamReader::StartElement || relationships.xml().name() != u"Relationship")
      continue;
    const QXmlStreamAttributes attributes = relationships.xml().attributes();
    const QStringView target = attributes.value(QLatin1StringView("Target"));
    if (attributes.value(QLatin1StringView("Id")) == sheet_id)
      parts.first_sheet = part_path(target);
    if (attributes.value(QLatin1StringView("Type")).endsWith(u"/sharedStrings"))
      parts.shared_strings = part_path(target);
  }
  if (relationships.problem() != XmlPart::Problem::None) return relationships.problem();
  return parts.first_sheet.empty() ? XmlPart::Problem::Missing : XmlPart::Problem::None;
}

}  // namespace qv::buyers
