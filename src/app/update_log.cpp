/*
 * Splits the log at "@" and joins the entries last first: "a@b" becomes "\r\n\r\n   b\r\n\r\n
 * a".
 */
#include "app/update_log.h"

#include "text/split_text.h"

namespace qv {

std::string update_log_box_text(std::string_view update_log) {
  std::vector<std::string> entries = text::split_text(update_log, "@");
  std::string text;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    text += "\r\n\r\n   ";
    text += *entry;
  }
  return text;
}

}  // namespace qv
