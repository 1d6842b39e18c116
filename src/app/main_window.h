#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/main_window_layout.h"
#include "buyers/buyer_list.h"
#include "buyers/buyer_list_view.h"
#include "core/pending_lines.h"
#include "core/work_gate.h"
#include "run/member_add.h"
#include "run/run_controller.h"
#include "run/run_view.h"
#include "shop/shop_view.h"
#include "store/store.h"

namespace qv {

struct UpdateTexts;
class CommonFileDialog;
class RunLogFile;

namespace skin {
struct SkinEngine;
}

namespace shop {
class KeptLogin;
class Keyring;
class ShopLogin;
class ShopSession;
struct ShopState;
}  // namespace shop

namespace buyers {
class BuyerListModel;
class BuyerListActions;
}  // namespace buyers

// The main window: home page with the maker's links and update log, the tagging page with the
// buyer list and the run's controls and log, and the development-log page. The buyer list's
// buttons, the shop session and the tagging run see it through their views.
class MainWindow : public QWidget,
                   private buyers::BuyerListView,
                   private shop::ShopView,
                   private run::RunView {
  Q_OBJECT

 public:
  // `store_folder`: the folder of the data.edb that the window uses.
  MainWindow(skin::SkinEngine& skin, const UpdateTexts& update_texts, shop::ShopState& shop,
             run::RunCounters& counters, const std::string& store_folder,
             std::unique_ptr<shop::Keyring> keyring, QWidget* parent = nullptr);
  ~MainWindow() override;

  CommonFileDialog& file_dialog() { return *file_dialog_; }
  buyers::BuyerList& buyer_list() { return list_; }
  buyers::BuyerListModel& buyer_list_model() { return *buyer_list_; }
  buyers::BuyerListActions& buyer_actions() { return *buyer_actions_; }
  shop::ShopSession& shop_session() { return *shop_session_; }
  shop::ShopLogin& shop_login() { return *shop_login_; }
  run::RunController& runs() { return *runs_; }

  // When the list kept last in data.edb has rows left unhandled, asks whether to take it up
  // again: Yes shows its rows, results and counters, No forgets it.
  void offer_unfinished_list();

  // Writes the run log to run.log in the state folder too, from now on while the window lasts,
  // and shows the last lines the file kept; the first line written names the store's path.
  void keep_run_log_in_file();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void connect_links();
  void connect_buyer_list();
  void connect_shop_session();
  void connect_run();
  void keep_pace_setting();
  void show_total(int total);
  void show_counts(const store::ListCounts& counts);
  // Shows the run log lines written since the last frame.
  void show_run_log_lines();

  std::optional<QString> choose_file_to_open(const QString& proposed) override;
  std::optional<QString> choose_file_to_save() override;
  std::optional<store::ColumnChoice> choose_buyer_columns(const buyers::TablePreview& preview,
                                                          store::ColumnChoice proposed) override;

  void show_shop_name(const std::string& name) override;
  void enable_start() override;
  void show_signed_out() override;
  void show_tags(const std::vector<std::string>& names) override;
  int selected_tag_index() override;
  void restore_selected_tag_text() override;

  void scroll_to_row(int index) override;
  void set_start_caption(const std::string& caption) override;
  std::string tag_text() override;
  void show_daily_adds(int added, int allowance) override;
  void ask_for_login() override;
  void ask_for_verification(const std::string& check_url, const std::string& title) override;
  void notify(const std::string& summary, const std::string& body) override;
  int pace_seconds() override;

  const UpdateTexts& update_texts_;
  shop::ShopState& shop_state_;
  run::RunCounters& counters_;
  WorkGate gate_;
  // The store outlives the list, the list its observers and the run.
  store::Store store_;
  buyers::BuyerList list_{&store_};
  MainWindowControls controls_{};
  CommonFileDialog* file_dialog_;
  buyers::BuyerListModel* buyer_list_;
  buyers::BuyerListActions* buyer_actions_;
  std::unique_ptr<shop::Keyring> keyring_;
  shop::ShopSession* shop_session_;
  shop::KeptLogin* kept_login_;
  shop::ShopLogin* shop_login_;
  std::unique_ptr<run::RunController> runs_;
  std::unique_ptr<RunLogFile> log_file_;
  // The run log lines not shown yet, from any thread; the box shows them at the next frame.
  std::shared_ptr<PendingLines> run_log_lines_;
  QTimer run_log_frame_;
};

}  // namespace qv
