#include "app/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include "app/main_window_layout.h"
#include "app/update_log.h"
#include "buyers/buyer_list_actions.h"
#include "buyers/buyer_list_model.h"
#include "core/hosts.h"
#include "core/run_log.h"
#include "core/session_state.h"
#include "core/ui_thread.h"
#include "core/version.h"
#include "shop/shop_session.h"
#include "skin/apply_skin.h"
#include "text/web_link.h"
#include "widgets/common_file_dialog.h"
#include "widgets/display_text.h"
#include "widgets/links.h"

namespace qv {

template <typename T>
T& MainWindow::control(const char* name) const {
  return *findChild<T*>(QString::fromUtf8(name));
}

MainWindow::MainWindow(SessionState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      file_dialog_(new CommonFileDialog(this)),
      buyer_list_(new buyers::BuyerListModel(this)),
      store_(QCoreApplication::applicationDirPath().toStdString()) {
  skin::apply_skin(state_, 30, 50);
  setFixedSize(753, 560);
  build_main_window_controls(*this);
  control<QPushButton>("按钮_开始").setEnabled(false);
  setWindowTitle(QStringLiteral("Quorvane") + QString::fromUtf8(kVersion));
  control<QPlainTextEdit>("编辑框_更新日志")
      .setPlainText(display_text(update_log_box_text(state_.update_log)));
  control<QPlainTextEdit>("编辑框_开发日志").setPlainText(display_text(state_.dev_log));

  buyer_actions_ = new buyers::BuyerListActions(*buyer_list_, *file_dialog_,
                                                control<QLabel>("透明标签_会员总数"),
                                                control<QProgressBar>("进度条1"), gate_, this);
  control<QTableView>("超级列表框_待添加").setModel(buyer_list_);
  auto& view = control<QTableView>("超级列表框_待添加");
  const int widths[] = {50, 100, 130, 80};
  for (int column = 0; column < 4; ++column) view.setColumnWidth(column, widths[column]);

  shop_session_ = new shop::ShopSession(state_, control<QLabel>("透明标签_店铺"),
                                        control<QPushButton>("按钮_开始"),
                                        control<QComboBox>("组合框_标签"), this);

  connect_links();
  connect_buyer_list();
  connect_shop_session();
  connect_run();
  set_run_log_sink([this](const std::string& text) {
    QString line = display_text(text);
    run_on_ui_thread([this, &line] { append_to_run_log(line); });
  });
}

MainWindow::~MainWindow() { set_run_log_sink(nullptr); }

void MainWindow::connect_links() {
  const std::pair<const char*, const char*> maker_links[] = {
      {"按钮7", hosts::kMakerHomeLink},
      {"按钮8", hosts::kMakerGroupLink},
      {"按钮10", hosts::kMakerTechLink},
      {"按钮11", hosts::kMakerSalesLink},
  };
  for (const auto& [button, link] : maker_links) {
    connect(&control<QPushButton>(button), &QPushButton::clicked, this,
            [link = link] { open_link(link); });
  }
  // The tutorial link comes from the maker's server: only a web address is opened.
  connect(&control<QPushButton>("按钮1"), &QPushButton::clicked, this, [this] {
    if (is_web_link(state_.tutorial_url)) open_link(state_.tutorial_url);
  });
}

void MainWindow::connect_buyer_list() {
  connect(&control<QPushButton>("按钮_导入"), &QPushButton::clicked, buyer_actions_,
          &buyers::BuyerListActions::import_buyer_list);
  connect(&control<QPushButton>("按钮_导出已添加"), &QPushButton::clicked, buyer_actions_,
          [this] { buyer_actions_->export_buyer_list(true); });
  connect(&control<QPushButton>("按钮_导出未添加"), &QPushButton::clicked, buyer_actions_,
          [this] { buyer_actions_->export_buyer_list(false); });
  connect(&control<QPushButton>("按钮_清空"), &QPushButton::clicked, buyer_actions_,
          &buyers::BuyerListActions::clear_buyer_list);
}

void MainWindow::connect_shop_session() {
  connect(&control<QPushButton>("按钮_登录淘宝"), &QPushButton::clicked, shop_session_,
          &shop::ShopSession::open_shop_login);
  connect(&control<QPushButton>("按钮_刷新标签"), &QPushButton::clicked, shop_session_,
          &shop::ShopSession::refresh_tags);
  connect(&control<QComboBox>("组合框_标签"), &QComboBox::activated, shop_session_,
          &shop::ShopSession::select_tag);
}

void MainWindow::connect_run() {
  run::RunView& view = *this;
  runs_ = std::make_unique<run::RunController>(state_, store_, gate_, view,
                                               run::marketplace_requests(state_));
  connect(&control<QPushButton>("按钮_开始"), &QPushButton::clicked, this,
          [this] { runs_->press(); });
  connect(&control<QPushButton>("按钮_清空数据库"), &QPushButton::clicked, this,
          [this] { run::clear_store(store_); });
}

int MainWindow::row_count() { return buyer_list_->rowCount(); }

buyers::BuyerRow MainWindow::row(int index) {
  if (index < 0 || index >= buyer_list_->rowCount()) return {};
  return buyer_list_->rows()[static_cast<std::size_t>(index)];
}

void MainWindow::set_result(int index, const std::string& add_result) {
  buyer_list_->set_result(index, add_result);
}

void MainWindow::scroll_to_row(int index) {
  control<QTableView>("超级列表框_待添加").scrollTo(buyer_list_->index(index, 0));
}

void MainWindow::show_counters(int successes, int failures) {
  control<QLabel>("透明标签_已添加").setText(QString::number(successes));
  control<QLabel>("透明标签_失败").setText(QString::number(failures));
  control<QProgressBar>("进度条1").setValue(successes + failures);
}

void MainWindow::set_start_caption(const std::string& caption) {
  control<QPushButton>("按钮_开始").setText(QString::fromStdString(caption));
}

std::string MainWindow::tag_text() {
  return control<QComboBox>("组合框_标签").currentText().toStdString();
}

void MainWindow::append_to_run_log(const QString& line) {
  auto& log = control<QPlainTextEdit>("编辑框1");
  QTextCursor end = log.textCursor();
  end.movePosition(QTextCursor::End);
  end.insertText(line);
  log.verticalScrollBar()->setValue(log.verticalScrollBar()->maximum());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  shop_session_->close_login_window();
  // A run under way stops as with Stop before the program ends.
  runs_->shutdown();
  event->accept();
}

}  // namespace qv
