#pragma once

class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;
class QPushButton;
class QLabel;
class QTableView;
class QWidget;

namespace qv {

// The main window's controls that its code uses. Every member is set by
// build_main_window_controls; the control table checks at compile time that each member has
// exactly one control of its type.
struct MainWindowControls {
  QPushButton* maker_home_link;   // 按钮7
  QPushButton* tutorial_link;     // 按钮1
  QPushButton* maker_group_link;  // 按钮8
  QPushButton* maker_tech_link;   // 按钮10
  QPushButton* maker_sales_link;  // 按钮11
  QPlainTextEdit* update_log;     // 编辑框_更新日志

  QTableView* buyer_list;                // 超级列表框_待添加
  QPushButton* import_button;            // 按钮_导入
  QPushButton* export_handled_button;    // 按钮_导出已添加
  QPushButton* export_remaining_button;  // 按钮_导出未添加
  QPushButton* clear_list_button;        // 按钮_清空

  QPushButton* shop_login_button;    // 按钮_登录淘宝
  QLabel* shop_name_label;           // 透明标签_店铺
  QComboBox* tag_list;               // 组合框_标签
  QPushButton* refresh_tags_button;  // 按钮_刷新标签
  QPushButton* start_button;         // 按钮_开始
  QPushButton* clear_store_button;   // 按钮_清空数据库
  QProgressBar* progress;            // 进度条1
  QLabel* failures_label;            // 透明标签_失败
  QLabel* successes_label;           // 透明标签_已添加
  QLabel* total_label;               // 透明标签_会员总数
  QSpinBox* pace_box;                // 数值框_间隔

  QPlainTextEdit* run_log;              // 编辑框1
  QPushButton* open_log_folder_button;  // 按钮_打开日志文件夹
  QPlainTextEdit* dev_log;              // 编辑框_开发日志
};

// Creates the main window's tab control, pages and controls, each with its object name, place,
// size and caption, and gives the handles of the ones that the window uses.
MainWindowControls build_main_window_controls(QWidget& window);

}  // namespace qv
