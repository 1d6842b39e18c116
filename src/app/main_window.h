#pragma once

#include <QWidget>
#include <memory>

#include "core/work_gate.h"
#include "run/dedup_store.h"
#include "run/member_add.h"
#include "run/run_controller.h"
#include "run/run_view.h"

class QPlainTextEdit;

namespace qv {

struct SessionState;
class CommonFileDialog;

namespace shop {
class ShopSession;
}

namespace buyers {
class BuyerListModel;
class BuyerListActions;
}  // namespace buyers

// The main window: home page with the maker's links and update log, the tagging page with the
// buyer list and the run's controls and log, and the development-log page. The tagging run sees
// it through RunView.
class MainWindow : public QWidget, private run::RunView {
  Q_OBJECT

 public:
  explicit MainWindow(SessionState& state, QWidget* parent = nullptr);
  ~MainWindow() override;

  CommonFileDialog& file_dialog() { return *file_dialog_; }
  buyers::BuyerListModel& buyer_list() { return *buyer_list_; }
  buyers::BuyerListActions& buyer_actions() { return *buyer_actions_; }
  shop::ShopSession& shop_session() { return *shop_session_; }
  run::RunController& runs() { return *runs_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  template <typename T>
  T& control(const char* name) const;
  void connect_links();
  void connect_buyer_list();
  void connect_shop_session();
  void connect_run();

  int row_count() override;
  buyers::BuyerRow row(int index) override;
  void set_result(int index, const std::string& add_result) override;
  void scroll_to_row(int index) override;
  void show_counters(int successes, int failures) override;
  void set_start_caption(const std::string& caption) override;
  std::string tag_text() override;
  void append_to_run_log(const QString& line);

  SessionState& state_;
  WorkGate gate_;
  CommonFileDialog* file_dialog_;
  buyers::BuyerListModel* buyer_list_;
  buyers::BuyerListActions* buyer_actions_;
  shop::ShopSession* shop_session_;
  run::DedupStore store_;
  std::unique_ptr<run::RunController> runs_;
};

}  // namespace qv
