#pragma once

#include <QString>
#include <string_view>

namespace qv {

// A UTF-8 text with "\r\n" line ends as the widgets show it: plain line breaks.
inline QString display_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace qv
