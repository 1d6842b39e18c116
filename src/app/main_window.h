#pragma once

#include <QPointer>
#include <QWidget>

#include "app/work_gate.h"

class QPlainTextEdit;

namespace qv {

struct SessionState;
class CommonFileDialog;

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

  // The shop login window, once created; closing the main window closes it too.
  void set_shop_login_window(QWidget* window) { shop_login_window_ = window; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  template <typename T>
  T& control(const char* name) const;
  void connect_links();
  void connect_buyer_list();
  void append_to_run_log(const QString& line);

  SessionState& state_;
  WorkGate gate_;
  CommonFileDialog* file_dialog_;
  buyers::BuyerListModel* buyer_list_;
  buyers::BuyerListActions* buyer_actions_;
  QPointer<QWidget> shop_login_window_;
};

}  // namespace qv
