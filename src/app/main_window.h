#pragma once

#include <QWidget>

#include "app/work_gate.h"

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
// buyer list and the run's controls and log, and the development-log page.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(SessionState& state, QWidget* parent = nullptr);
  ~MainWindow() override;

  CommonFileDialog& file_dialog() { return *file_dialog_; }
  buyers::BuyerListModel& buyer_list() { return *buyer_list_; }
  buyers::BuyerListActions& buyer_actions() { return *buyer_actions_; }
  shop::ShopSession& shop_session() { return *shop_session_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  template <typename T>
  T& control(const char* name) const;
  void connect_links();
  void connect_buyer_list();
  void connect_shop_session();
  void append_to_run_log(const QString& line);

  SessionState& state_;
  WorkGate gate_;
  CommonFileDialog* file_dialog_;
  buyers::BuyerListModel* buyer_list_;
  buyers::BuyerListActions* buyer_actions_;
  shop::ShopSession* shop_session_;
};

}  // namespace qv
