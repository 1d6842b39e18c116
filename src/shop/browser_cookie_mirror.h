#pragma once

#include <QObject>

class QWebEngineProfile;

namespace qv::shop {

// Keeps the browser profile's cookies and the program's cookie store equal: every cookie that the
// profile adds or removes, HttpOnly ones included, is written to the store, and every cookie that
// a response of the program's own requests sets or removes is written to the profile. So the
// program's requests carry the seller's browser login.
class BrowserCookieMirror : public QObject {
  Q_OBJECT

 public:
  // Copies the store's cookies into the profile, then mirrors both ways while it lives.
  BrowserCookieMirror(QWebEngineProfile& profile, QObject* parent);
  ~BrowserCookieMirror() override;

 private:
  QWebEngineProfile& profile_;
};

}  // namespace qv::shop
