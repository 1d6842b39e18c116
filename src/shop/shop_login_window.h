#pragma once

#include <QWidget>

class QTimer;
class QWebEngineProfile;

namespace qv::shop {

// The window in which the seller logs in to the marketplace: a browser on the login page, the
// "验证店铺" button and the 3-second timer that checks for the shop while the login is pending.
class ShopLoginWindow : public QWidget {
  Q_OBJECT

 public:
  // Opens the login page and starts polling.
  explicit ShopLoginWindow(QWebEngineProfile& profile);

  void stop_polling();
  bool polling() const;

 signals:
  // The button was pressed or the timer ticked.
  void check_requested();

 private:
  QTimer* timer_;
};

}  // namespace qv::shop
