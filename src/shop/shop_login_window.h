#pragma once

#include <QWidget>

class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace qv::shop {

// The window in which the seller logs in to the marketplace: a browser on the login page, the
// "验证店铺" button and the 3-second timer that checks for the shop while the login is pending,
// and the "退出登录" button.
class ShopLoginWindow : public QWidget {
  Q_OBJECT

 public:
  // Opens the login page and starts polling.
  explicit ShopLoginWindow(QWebEngineProfile& profile);

  void stop_polling();
  bool polling() const;
  // Opens the login page again and polls again.
  void start_over();

 signals:
  // The button was pressed or the timer ticked.
  void check_requested();
  void sign_out_requested();

 private:
  QWebEngineView* browser_;
  QTimer* timer_;
};

}  // namespace qv::shop
