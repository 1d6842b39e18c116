#include "app/main_window.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "app/desktop_notification.h"
#include "app/store_clearing.h"
#include "app/update_log.h"
#include "app/update_texts.h"
#include "buyers/buyer_list_actions.h"
#include "buyers/buyer_list_model.h"
#include "core/hosts.h"
#include "core/message_box.h"
#include "core/run_log.h"
#include "core/run_log_file.h"
#include "core/state_folder.h"
#include "core/ui_thread.h"
#include "core/version.h"
#include "shop/kept_login.h"
#include "shop/keyring.h"
#include "shop/shop_login.h"
#include "shop/shop_session.h"
#include "shop/shop_state.h"
#include "skin/apply_skin.h"
#include "text/web_link.h"
#include "widgets/column_choice_dialog.h"
#include "widgets/common_file_dialog.h"
#include "widgets/display_text.h"
#include "widgets/links.h"
#include "widgets/paint_pacer.h"

namespace qv {
namespace {

// The run log box keeps this many last lines; the file keeps them all.
constexpr int kRunLogLines = 10000;
// The largest maximum that the progress bar takes; the total label shows the true count. An
// empty list gives 1, since a maximum of 0 would turn the bar into a busy indicator.
constexpr int kProgressLimit = 32767;

}  // namespace

MainWindow::MainWindow(skin::SkinEngine& skin, const UpdateTexts& update_texts,
                       shop::ShopState& shop, run::RunCounters& counters,
                       const std::string& store_folder, std::unique_ptr<shop::Keyring> keyring,
                       QWidget* parent)
    : QWidget(parent),
      update_texts_(update_texts),
      shop_state_(shop),
      counters_(counters),
      store_(store_folder),
      file_dialog_(new CommonFileDialog(this)),
      buyer_list_(new buyers::BuyerListModel(list_, this)),
      keyring_(std::move(keyring)),
      run_log_lines_(std::make_shared<PendingLines>(kRunLogLines)) {
  skin::apply_skin(skin, 30, 50);
  setFixedSize(753, 560);
  // A run changes the window many times a frame.
  new PaintPacer(*this);
  controls_ = build_main_window_controls(*this);
  controls_.start_button->setEnabled(false);
  setWindowTitle(QStringLiteral("Quorvane") + QString::fromUtf8(kVersion));
  controls_.update_log->setPlainText(display_text(update_log_box_text(update_texts_.update_log)));
  controls_.dev_log->setPlainText(display_text(update_texts_.dev_log));
  // Each line ends in a line break: the empty block after the last line is one more.
  controls_.run_log->setMaximumBlockCount(kRunLogLines + 1);

  buyers::BuyerListView& buyer_view = *this;
  buyer_actions_ = new buyers::BuyerListActions(list_, buyer_view, gate_, &store_, this);
  controls_.buyer_list->setModel(buyer_list_);
  const int widths[] = {50, 100, 130, 80};
  for (int column = 0; column < 4; ++column) {
    controls_.buyer_list->setColumnWidth(column, widths[column]);
  }

  shop::ShopView& shop_view = *this;
  shop_session_ = new shop::ShopSession(shop_state_, shop_view, this);
  kept_login_ = new shop::KeptLogin(*shop_session_, *keyring_, this);
  shop_login_ = new shop::ShopLogin(*shop_session_, *kept_login_, this);

  connect_links();
  connect_buyer_list();
  connect_shop_session();
  connect_run();
  keep_pace_setting();
  run_log_frame_.setSingleShot(true);
  run_log_frame_.setInterval(16);
  connect(&run_log_frame_, &QTimer::timeout, this, &MainWindow::show_run_log_lines);
  QPointer<MainWindow> self(this);
  // Lines from any thread, the UI thread's too, wait in one buffer, in the order they were
  // written, and the box shows them at the next frame.
  set_run_log_sink([self, pending = run_log_lines_](const std::string& text) {
    if (!pending->add(text)) return;
    post_to_ui([self] {
      if (self && !self->run_log_frame_.isActive()) self->run_log_frame_.start();
    });
  });
  kept_login_->restore();
}

MainWindow::~MainWindow() {
  set_run_log_sink(nullptr);
  set_run_log_file(nullptr);
  // Its import worker may be filling the list, and the model observes it: both go before it.
  delete buyer_actions_;
  delete buyer_list_;
}

void MainWindow::connect_links() {
  const std::pair<QPushButton*, const char*> maker_links[] = {
      {controls_.maker_home_link, hosts::kMakerHomeLink},
      {controls_.maker_group_link, hosts::kMakerGroupLink},
      {controls_.maker_tech_link, hosts::kMakerTechLink},
      {controls_.maker_sales_link, hosts::kMakerSalesLink},
  };
  for (const auto& [button, link] : maker_links) {
    connect(button, &QPushButton::clicked, this, [link = link] { open_link(link); });
  }
  // The tutorial link comes from the maker's server: only a web address is opened.
  connect(controls_.tutorial_link, &QPushButton::clicked, this, [this] {
    if (text::is_web_link(update_texts_.tutorial_url)) open_link(update_texts_.tutorial_url);
  });
  connect(controls_.open_log_folder_button, &QPushButton::clicked, this, [] {
    open_link(QUrl::fromLocalFile(QString::fromStdString(state_folder())).toString().toStdString());
  });
}

void MainWindow::keep_run_log_in_file() {
  // The box starts with the lines the file kept, so a restart shows the log as it was.
  const std::string earlier = last_run_log_lines(state_folder(), kRunLogLines);
  if (!earlier.empty() && run_log_lines_->add(earlier)) run_log_frame_.start();
  log_file_ = std::make_unique<RunLogFile>(state_folder());
  set_run_log_file(log_file_.get());
  append_run_log("导入去重复数据库：" + store_.path() + "\r\n");
}

void MainWindow::connect_buyer_list() {
  connect(buyer_list_, &buyers::BuyerListModel::rows_replaced, this, &MainWindow::show_total);
  // An import shows its rows the moment it ends.
  connect(buyer_actions_, &buyers::BuyerListActions::import_finished, buyer_list_,
          &buyers::BuyerListModel::show_changes);
  connect(buyer_list_, &buyers::BuyerListModel::counts_changed, this, &MainWindow::show_counts);
  connect(controls_.import_button, &QPushButton::clicked, buyer_actions_,
          &buyers::BuyerListActions::import_buyer_list);
  connect(controls_.export_handled_button, &QPushButton::clicked, buyer_actions_,
          [this] { buyer_actions_->export_buyer_list(true); });
  connect(controls_.export_remaining_button, &QPushButton::clicked, buyer_actions_,
          [this] { buyer_actions_->export_buyer_list(false); });
  connect(controls_.clear_list_button, &QPushButton::clicked, buyer_actions_,
          &buyers::BuyerListActions::clear_buyer_list);
  auto* paste = new QAction(QStringLiteral("粘贴买家"), controls_.buyer_list);
  paste->setObjectName(QStringLiteral("粘贴买家"));
  paste->setShortcut(QKeySequence::Paste);
  paste->setShortcutContext(Qt::WidgetShortcut);
  auto* export_reasons = new QAction(QStringLiteral("导出失败原因"), controls_.buyer_list);
  export_reasons->setObjectName(QStringLiteral("导出失败原因"));
  controls_.buyer_list->addAction(paste);
  controls_.buyer_list->addAction(export_reasons);
  controls_.buyer_list->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(paste, &QAction::triggered, buyer_actions_,
          [this] { buyer_actions_->paste_buyers(QGuiApplication::clipboard()->text()); });
  connect(export_reasons, &QAction::triggered, buyer_actions_,
          &buyers::BuyerListActions::export_failure_reasons);
}

void MainWindow::connect_shop_session() {
  connect(controls_.shop_login_button, &QPushButton::clicked, shop_login_,
          &shop::ShopLogin::open_shop_login);
  connect(controls_.refresh_tags_button, &QPushButton::clicked, shop_session_,
          &shop::ShopSession::refresh_tags);
  connect(controls_.tag_list, &QComboBox::activated, shop_session_, &shop::ShopSession::select_tag);
}

void MainWindow::connect_run() {
  run::RunView& view = *this;
  runs_ = std::make_unique<run::RunController>(
      shop_state_, counters_, store_, list_, gate_, view,
      run::marketplace_requests(shop_state_.session_token, counters_));
  connect(controls_.start_button, &QPushButton::clicked, this, [this] { runs_->press(); });
  // The check recognised a shop and read its tags and token afresh: a run paused on an expired
  // login may go on.
  connect(shop_session_, &shop::ShopSession::check_finished, this, [this](bool recognised) {
    if (recognised) runs_->shop_recognised(shop_state_.shop_name);
  });
  connect(controls_.clear_store_button, &QPushButton::clicked, this,
          [this] { clear_store_on_request(store_); });
  connect(shop_login_, &shop::ShopLogin::verification_passed, this,
          [this] { runs_->verification_passed(); });
}

void MainWindow::keep_pace_setting() {
  controls_.pace_box->setValue(store_.setting(store::kPaceSetting).value_or(0));
  connect(controls_.pace_box, &QSpinBox::valueChanged, this,
          [this](int seconds) { store_.set_setting(store::kPaceSetting, seconds); });
}

void MainWindow::offer_unfinished_list() {
  if (!store_.open_file()) return;
  const store::ListCounts kept = store_.list_counts();
  if (kept.handled == kept.total) return;
  if (message_box("发现上次未完成的列表：共" + std::to_string(kept.total) + "个，已处理" +
                      std::to_string(kept.handled) + "个。是否恢复？",
                  {}, MessageButtons::YesNo) != MessageAnswer::Yes) {
    store_.forget_list();
    return;
  }
  list_.restore_kept();
  buyer_list_->show_changes();
}

std::optional<QString> MainWindow::choose_file_to_open(const QString& proposed) {
  file_dialog_->set_file_name(proposed);
  return file_dialog_->show(CommonFileDialog::Mode::Open);
}

std::optional<QString> MainWindow::choose_file_to_save() {
  return file_dialog_->show(CommonFileDialog::Mode::Save);
}

std::optional<store::ColumnChoice> MainWindow::choose_buyer_columns(
    const buyers::TablePreview& preview, store::ColumnChoice proposed) {
  const auto to_strings = [](const std::vector<std::string>& cells) {
    QStringList strings;
    for (const std::string& cell : cells) strings.push_back(QString::fromStdString(cell));
    return strings;
  };
  QList<QStringList> rows;
  for (const std::vector<std::string>& row : preview.rows) rows.push_back(to_strings(row));
  ColumnChoiceDialog dialog(to_strings(preview.header), rows, proposed.nick_column,
                            proposed.id_column, this);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return store::ColumnChoice{dialog.nick_column(), dialog.id_column()};
}

void MainWindow::show_total(int total) {
  controls_.total_label->setText(QString::number(total));
  controls_.progress->setMaximum(std::clamp(total, 1, kProgressLimit));
}

void MainWindow::show_counts(const store::ListCounts& counts) {
  controls_.successes_label->setText(QString::number(counts.successes));
  controls_.failures_label->setText(QString::number(counts.failures));
  controls_.progress->setValue(counts.successes + counts.failures);
}

void MainWindow::show_shop_name(const std::string& name) {
  controls_.shop_name_label->setText(QString::fromStdString(name));
}

void MainWindow::enable_start() { controls_.start_button->setEnabled(true); }

void MainWindow::show_signed_out() {
  controls_.shop_name_label->setText(QStringLiteral("当前未登录店铺"));
  // A run under way keeps its button, which stops it.
  if (!runs_->running()) controls_.start_button->setEnabled(false);
}

void MainWindow::show_tags(const std::vector<std::string>& names) {
  QComboBox& tags = *controls_.tag_list;
  // The tag chosen before stays chosen when the shop still has it (a login made again mid-run).
  const QString chosen = tags.currentIndex() >= 0 ? tags.currentText() : QString();
  tags.clear();
  for (const std::string& name : names) tags.addItem(QString::fromStdString(name));
  const int index = std::max(0, tags.findText(chosen));
  tags.setEditText(tags.itemText(index));
  tags.setCurrentIndex(index);
}

int MainWindow::selected_tag_index() { return controls_.tag_list->currentIndex(); }

void MainWindow::restore_selected_tag_text() {
  QComboBox& tags = *controls_.tag_list;
  tags.setEditText(tags.itemText(tags.currentIndex()));
}

void MainWindow::show_daily_adds(int added, int allowance) {
  // In the title of 分组框2, after its caption: seen at a glance, covering no control.
  auto* box = findChild<QGroupBox*>(QStringLiteral("分组框2"));
  box->setTitle(QStringLiteral("操作界面　今日已添加 %1 / %2").arg(added).arg(allowance));
}

void MainWindow::ask_for_login() { shop_login_->open_fresh_login(); }

void MainWindow::notify(const std::string& summary, const std::string& body) {
  notify_desktop(QString::fromStdString(summary), QString::fromStdString(body));
}

void MainWindow::ask_for_verification(const std::string& check_url, const std::string& title) {
  shop_login_->show_check_page(QUrl(QString::fromStdString(check_url)),
                               QString::fromStdString(title));
}

int MainWindow::pace_seconds() { return controls_.pace_box->value(); }

void MainWindow::scroll_to_row(int index) {
  controls_.buyer_list->scrollTo(buyer_list_->index(index, 0));
}

void MainWindow::set_start_caption(const std::string& caption) {
  // A run that starts or ends shows the list as it is now, not a frame later.
  buyer_list_->show_changes();
  controls_.start_button->setText(QString::fromStdString(caption));
}

std::string MainWindow::tag_text() { return controls_.tag_list->currentText().toStdString(); }

void MainWindow::show_run_log_lines() {
  QPlainTextEdit& log = *controls_.run_log;
  QTextCursor end = log.textCursor();
  end.movePosition(QTextCursor::End);
  end.insertText(display_text(run_log_lines_->take()));
  log.verticalScrollBar()->setValue(log.verticalScrollBar()->maximum());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  shop_login_->close_login_window();
  // A run under way stops as with Stop before the program ends.
  runs_->shutdown();
  // A login just kept or a sign-out just made reaches the keyring before the program ends.
  keyring_->finish(std::chrono::seconds(3));
  event->accept();
}

}  // namespace qv
