/*
 * Builds the fixed-size login window in absolute pixel geometry: a hint, the check button, a
 * browser on a page of the shared profile and the sign-out button, with a timer that asks for shop
 * checks. start_over and show_check_page switch between the login page with polling and a check
 * page without it; showing_check_ records which one is up, so page_loaded reports a pass only
 * once.
 */
#include "shop/shop_login_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "net/interruption.h"
#include "shop/shop_pages.h"

namespace qv::shop {
namespace {

const QString kTitle = QStringLiteral("请先登录淘宝帐号");

}  // namespace

ShopLoginWindow::ShopLoginWindow(QWebEngineProfile& profile)
    : browser_(new QWebEngineView(this)), timer_(new QTimer(this)) {
  setWindowTitle(kTitle);
  setFixedSize(445, 372);

  auto* hint =
      new QLabel(QStringLiteral("此页面为淘宝页面，登录成功还提示要登录，请点击刷新按钮->"), this);
  hint->setObjectName(QStringLiteral("透明标签1"));
  hint->setGeometry(8, 8, 336, 16);

  auto* check = new QPushButton(QStringLiteral("验证店铺"), this);
  check->setObjectName(QStringLiteral("按钮_刷新"));
  check->setGeometry(352, 5, 77, 24);
  connect(check, &QPushButton::clicked, this, &ShopLoginWindow::check_requested);

  browser_->setObjectName(QStringLiteral("超文本浏览框1"));
  browser_->setGeometry(8, 32, 424, 304);
  // The page is a child of the view, so it goes before the profile that outlives the window.
  browser_->setPage(new QWebEnginePage(&profile, browser_));
  connect(browser_, &QWebEngineView::loadFinished, this, &ShopLoginWindow::page_loaded);

  // Below the browser, where the window has room left.
  auto* sign_out = new QPushButton(QStringLiteral("退出登录"), this);
  sign_out->setObjectName(QStringLiteral("按钮_退出登录"));
  sign_out->setGeometry(352, 341, 77, 24);
  connect(sign_out, &QPushButton::clicked, this, &ShopLoginWindow::sign_out_requested);

  timer_->setObjectName(QStringLiteral("时钟1"));
  // Each 3000 ms tick emits check_requested just like the button; the session ignores it while its
  // previous check is still running.
  timer_->setInterval(3000);
  connect(timer_, &QTimer::timeout, this, &ShopLoginWindow::check_requested);
  // The timer starts here, so the first automatic check comes 3 seconds after the window opens.
  start_over();
}

void ShopLoginWindow::start_over() {
  showing_check_ = false;
  setWindowTitle(kTitle);
  browser_->load(QUrl(QString::fromStdString(login_page_url())));
  timer_->start();
}

void ShopLoginWindow::show_check_page(const QUrl& url, const QString& title) {
  // A shop check during the verification would hide the window.
  timer_->stop();
  showing_check_ = true;
  setWindowTitle(title);
  browser_->load(url);
}

void ShopLoginWindow::page_loaded(bool ok) {
  if (!ok || !showing_check_) return;
  const std::string url = browser_->url().toString().toStdString();
  // Still on a check page, or sent outside the marketplace: the verification is not passed yet.
  if (!net::is_marketplace_page(url) || net::is_check_page(url)) return;
  showing_check_ = false;
  setWindowTitle(kTitle);
  emit check_passed();
}

void ShopLoginWindow::stop_polling() { timer_->stop(); }

bool ShopLoginWindow::polling() const { return timer_->isActive(); }

}  // namespace qv::shop
