#pragma once

#include <string>

#include "buyers/xml_part.h"

namespace qv::buyers {

// Where the parts that a table is read from lie in a workbook's zip.
struct WorkbookParts {
  std::string first_sheet;
  std::string shared_strings;  // empty when the workbook has none
};

// The workbook's first sheet (the first <sheet> of xl/workbook.xml, found through
// xl/_rels/workbook.xml.rels) and its shared strings. Missing when the zip holds no workbook or
// the workbook no sheet.
XmlPart::Problem find_workbook_parts(const ZipArchive& archive, WorkbookParts& parts);

}  // namespace qv::buyers
