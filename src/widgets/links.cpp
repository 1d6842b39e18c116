/*
 * Opens links through the desktop's URL handler, unless a replacement opener is installed; that
 * opener then gets every link instead.
 */
#include "widgets/links.h"

#include <QDesktopServices>
#include <QUrl>
#include <utility>

namespace qv {
namespace {

LinkOpener installed_opener;

}  // namespace

void open_link(const std::string& link) {
  if (installed_opener) {
    installed_opener(link);
    return;
  }
  QDesktopServices::openUrl(QUrl(QString::fromStdString(link)));
}

LinkOpener set_link_opener(LinkOpener opener) {
  std::swap(installed_opener, opener);
  return opener;
}

}  // namespace qv
