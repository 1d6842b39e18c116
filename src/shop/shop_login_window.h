#pragma once

#include <QWidget>

class QTimer;
class QUrl;
class QWebEngineProfile;
class QWebEngineView;

namespace qv::shop {

// The window in which the seller logs in to the marketplace: a browser on the login page, the
// "验证店铺" button and the 3-second timer that checks for the shop while the login is pending,
// and the "退出登录" button. It also shows the marketplace's check pages (a verification) until
// the seller has passed them.
class ShopLoginWindow : public QWidget {
  Q_OBJECT

 public:
  // Opens the login page and starts polling.
  explicit ShopLoginWindow(QWebEngineProfile& profile);

  void stop_polling();
  bool polling() const;
  // Opens the login page again and polls again.
  void start_over();
  // Shows the check page under `title`, without polling, until the browser leaves it for another
  // marketplace page (the marketplace sends a seller who passed on): then check_passed, and the
  // window's own title comes back.
  void show_check_page(const QUrl& url, const QString& title);

 signals:
  // The button was pressed or the timer ticked.
  void check_requested();
  void sign_out_requested();
  void check_passed();

 private:
  void page_loaded(bool ok);

  QWebEngineView* browser_;
  QTimer* timer_;
  bool showing_check_ = false;
};

}  // namespace qv::shop
