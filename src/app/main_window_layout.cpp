/*
 * Builds the main window's widgets from one constant table, kControls, whose rows give each
 * control's object name, kind, parent, place, size, caption and, where the window's code needs it,
 * the MainWindowControls member that receives its pointer. Three constexpr checks run at compile
 * time: every parent is a page or an earlier group box, every handle matches its control's kind
 * and appears once, and the handles cover every member of MainWindowControls.
 * build_main_window_controls makes the tab pages first, then walks the table in order and finds
 * each parent by object name, so a group box must come before the controls inside it.
 */
#include "app/main_window_layout.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <iterator>
#include <optional>
#include <variant>

#include "widgets/display_text.h"

namespace qv {
namespace {

// One value per widget class that make_control can create; Edit is also what it falls back to
// after its switch.
enum class Kind { Button, Label, Edit, Group, Combo, List, Progress, Spin };

// A pointer to a MainWindowControls member of type T*, so a table row can name where its widget
// goes.
template <typename T>
using Slot = T* MainWindowControls::*;

// Where the control's handle goes; most captions need none.
using Handle =
    std::variant<std::monostate, Slot<QPushButton>, Slot<QLabel>, Slot<QComboBox>, Slot<QTableView>,
                 Slot<QPlainTextEdit>, Slot<QProgressBar>, Slot<QSpinBox>>;

// The kind of control that each alternative of Handle points to (none for std::monostate).
constexpr std::optional<Kind> kHandleKinds[] = {std::nullopt,   Kind::Button, Kind::Label,
                                                Kind::Combo,    Kind::List,   Kind::Edit,
                                                Kind::Progress, Kind::Spin};
// kHandleKinds is indexed by Handle::index(), so both must list their alternatives in the same
// order; this checks only that their counts match.
static_assert(std::size(kHandleKinds) == std::variant_size_v<Handle>);

// One row of the layout table; being constexpr, the whole table and the checks below are evaluated
// at compile time.
struct Control {
  const char* name;
  Kind kind;
  const char* parent;  // a page or a group box
  int x, y, width, height;
  const char* text;
  Handle handle = {};
};

// Places are relative to the page or group box that holds the control.
constexpr Control kControls[] = {
    {"按钮7", Kind::Button, "首页", 11, 41, 110, 24, "访问软件官网",
     &MainWindowControls::maker_home_link},
    {"按钮1", Kind::Button, "首页", 129, 41, 110, 24, "软件操作教程下载",
     &MainWindowControls::tutorial_link},
    {"按钮8", Kind::Button, "首页", 249, 41, 120, 24, "加入Velmarch通知QQ群",
     &MainWindowControls::maker_group_link},
    {"按钮10", Kind::Button, "首页", 498, 41, 110, 24, "联系技术QQ",
     &MainWindowControls::maker_tech_link},
    {"按钮11", Kind::Button, "首页", 619, 40, 110, 24, "联系销售QQ",
     &MainWindowControls::maker_sales_link},
    {"编辑框_更新日志", Kind::Edit, "首页", 11, 71, 725, 449, "", &MainWindowControls::update_log},

    {"分组框1", Kind::Group, "打标导入会员", 16, 24, 400, 320, "待添加列表"},
    {"超级列表框_待添加", Kind::List, "分组框1", 8, 16, 376, 247, "",
     &MainWindowControls::buyer_list},
    {"按钮_导入", Kind::Button, "分组框1", 8, 274, 80, 32, "导入买家",
     &MainWindowControls::import_button},
    {"按钮_导出已添加", Kind::Button, "分组框1", 107, 274, 80, 32, "导出已添加",
     &MainWindowControls::export_handled_button},
    {"按钮_导出未添加", Kind::Button, "分组框1", 206, 274, 80, 32, "导出未添加",
     &MainWindowControls::export_remaining_button},
    {"按钮_清空", Kind::Button, "分组框1", 303, 274, 80, 32, "清空列表",
     &MainWindowControls::clear_list_button},

    {"分组框2", Kind::Group, "打标导入会员", 424, 24, 312, 320, "操作界面"},
    {"按钮_登录淘宝", Kind::Button, "分组框2", 24, 24, 256, 32,
     "登录淘宝店铺（支持子帐号/主帐号操作）", &MainWindowControls::shop_login_button},
    {"透明标签4", Kind::Label, "分组框2", 26, 64, 53, 16, "当前店铺："},
    {"透明标签_店铺", Kind::Label, "分组框2", 92, 64, 115, 16, "当前未登录店铺",
     &MainWindowControls::shop_name_label},
    {"透明标签1", Kind::Label, "分组框2", 25, 86, 142, 27, "选择要将会员到入到标签："},
    // The pace of a run, in the room right of the tag label.
    {"透明标签_间隔", Kind::Label, "分组框2", 172, 86, 92, 16, "每个买家间隔（秒）"},
    {"数值框_间隔", Kind::Spin, "分组框2", 262, 82, 42, 20, "", &MainWindowControls::pace_box},
    {"组合框_标签", Kind::Combo, "分组框2", 24, 112, 168, 20, "", &MainWindowControls::tag_list},
    {"按钮_刷新标签", Kind::Button, "分组框2", 198, 108, 82, 24, "刷新标签",
     &MainWindowControls::refresh_tags_button},
    {"标签15", Kind::Label, "分组框2", 24, 144, 272, 64,
     "1.请先登录淘宝！\r\n\r\n2.选择一个标签(即将会员添加到你选择的标签内)\r\n\r\n3."
     "导入买家到待添加列表框，点“开始”进行添加.\r\n\r\n"},
    {"按钮_开始", Kind::Button, "分组框2", 24, 216, 119, 32, "开始添加",
     &MainWindowControls::start_button},
    {"按钮_清空数据库", Kind::Button, "分组框2", 171, 216, 117, 32, "清空数据库(谨慎)",
     &MainWindowControls::clear_store_button},
    {"进度条1", Kind::Progress, "分组框2", 24, 259, 264, 21, "", &MainWindowControls::progress},
    {"透明标签55", Kind::Label, "分组框2", 25, 287, 32, 16, "失败："},
    {"透明标签_失败", Kind::Label, "分组框2", 64, 284, 33, 24, "0",
     &MainWindowControls::failures_label},
    {"透明标签2", Kind::Label, "分组框2", 124, 288, 31, 16, "成功："},
    {"透明标签_已添加", Kind::Label, "分组框2", 159, 288, 48, 16, "0",
     &MainWindowControls::successes_label},
    {"透明标签3", Kind::Label, "分组框2", 220, 287, 35, 16, "总数："},
    {"透明标签_会员总数", Kind::Label, "分组框2", 264, 288, 39, 16, "0",
     &MainWindowControls::total_label},

    {"分组框3", Kind::Group, "打标导入会员", 16, 352, 720, 168, "运行日志："},
    {"编辑框1", Kind::Edit, "分组框3", 8, 16, 704, 122, "", &MainWindowControls::run_log},
    {"按钮_打开日志文件夹", Kind::Button, "分组框3", 612, 142, 100, 22, "打开日志文件夹",
     &MainWindowControls::open_log_folder_button},

    {"编辑框_开发日志", Kind::Edit, "软件开发日志", 5, 32, 736, 488, "",
     &MainWindowControls::dev_log},
};

// The tab pages in the order they are added; their titles are also their object names, which rows
// give as parent.
constexpr const char* kPages[] = {"首页", "打标导入会员", "软件开发日志"};

// Compares two NUL-terminated strings in a constant expression: "ab" against "abc" stops at the
// first NUL, and the two then differ.
constexpr bool same_name(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// Every parent is a page or a group box placed before the control.
constexpr bool parents_come_first() {
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    bool found = false;
    // A page matches wherever the row is placed, since every page exists before any control is
    // made.
    for (const char* page : kPages) found = found || same_name(page, kControls[i].parent);
    // Only rows before i count, so a group box listed after a control that it holds fails the
    // check.
    for (std::size_t j = 0; j < i; ++j) {
      found = found || (kControls[j].kind == Kind::Group &&
                        same_name(kControls[j].name, kControls[i].parent));
    }
    if (!found) return false;
  }
  return true;
}
static_assert(parents_come_first(), "a control's parent is not a page or an earlier group box");

// Each handle points to a member of the control's own type, and no two controls share one.
constexpr bool handles_fit() {
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const Handle& handle = kControls[i].handle;
    // Index 0 is std::monostate: rows without a handle take no part in either check.
    if (handle.index() == 0) continue;
    if (kHandleKinds[handle.index()] != kControls[i].kind) return false;
    for (std::size_t j = 0; j < i; ++j) {
      // Variant equality holds only for the same alternative and the same member pointer, so two
      // rows naming one member fail here.
      if (kControls[j].handle == handle) return false;
    }
  }
  return true;
}
static_assert(handles_fit(), "a control's handle has another type or is used twice");

constexpr std::size_t handle_count() {
  std::size_t count = 0;
  for (const Control& control : kControls) count += control.handle.index() != 0 ? 1 : 0;
  return count;
}
// MainWindowControls holds pointers only: with distinct handles, this sets every member.
static_assert(handle_count() == sizeof(MainWindowControls) / sizeof(QWidget*),
              "a member of MainWindowControls has no control");

QWidget* make_list_view(QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setFrameShadow(QFrame::Sunken);
  view->setShowGrid(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSortingEnabled(false);
  view->verticalHeader()->hide();
  // Rows are 18 pixels high; the view allows no editing or sorting, so rows show in the model's
  // order.
  view->verticalHeader()->setDefaultSectionSize(18);
  return view;
}

QWidget* make_edit_box(QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return edit;
}

QWidget* make_control(const Control& control, QWidget* parent) {
  // The caption is converted once for every kind, including kinds that ignore it, such as lists
  // and spin boxes.
  const QString text = display_text(control.text);
  switch (control.kind) {
    case Kind::Button:
      return new QPushButton(text, parent);
    case Kind::Label: {
      auto* label = new QLabel(text, parent);
      label->setTextFormat(Qt::PlainText);  // a shop name from the marketplace is never HTML
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case Kind::Group:
      return new QGroupBox(text, parent);
    case Kind::Combo: {
      auto* combo = new QComboBox(parent);
      // The seller can type a tag's name, but pressing Enter does not add the typed text as a new
      // item.
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      return combo;
    }
    case Kind::List:
      return make_list_view(parent);
    case Kind::Progress: {
      auto* progress = new QProgressBar(parent);
      // A maximum of 0 would turn the bar into a busy indicator; an empty list shows 0 of 1.
      progress->setRange(0, 1);
      progress->setValue(0);
      progress->setTextVisible(false);
      return progress;
    }
    case Kind::Spin: {
      auto* spin = new QSpinBox(parent);
      // The pace is in whole seconds, from 0 to 60.
      spin->setRange(0, 60);
      return spin;
    }
    // Edit has a case of its own so that every enumerator is handled in the switch; it falls out
    // to the edit box below.
    case Kind::Edit:
      break;
  }
  return make_edit_box(parent);
}

// Stores the widget in the member that the slot names; the cast matches because handles_fit ties
// each slot's type to the row's kind, which chose the widget class.
template <typename T>
void set_handle(MainWindowControls& controls, Slot<T> slot, QWidget* widget) {
  controls.*slot = static_cast<T*>(widget);
}

// For rows without a handle the widget is reached only through its Qt parent.
void set_handle(MainWindowControls&, std::monostate, QWidget*) {}

}  // namespace

MainWindowControls build_main_window_controls(QWidget& window) {
  auto* tabs = new QTabWidget(&window);
  tabs->setObjectName(QStringLiteral("选择夹1"));
  tabs->setGeometry(0, 8, 752, 544);
  // Pages are made before any control, so every page that a row names as its parent already
  // exists.
  for (const char* title : kPages) {
    auto* page = new QWidget(tabs);
    page->setObjectName(QString::fromUtf8(title));
    tabs->addTab(page, QString::fromUtf8(title));
  }
  MainWindowControls controls{};
  for (const Control& control : kControls) {
    // findChild searches all descendants of tabs, so it finds the pages and the group boxes made
    // by earlier rows; parents_come_first makes sure each parent is found.
    auto* parent = tabs->findChild<QWidget*>(QString::fromUtf8(control.parent));
    QWidget* widget = make_control(control, parent);
    widget->setObjectName(QString::fromUtf8(control.name));
    widget->setGeometry(control.x, control.y, control.width, control.height);
    // std::visit picks the set_handle overload for the row's alternative; for std::monostate it
    // does nothing.
    std::visit([&](auto slot) { set_handle(controls, slot, widget); }, control.handle);
  }
  // The widgets belong to window through Qt parenting; the returned struct holds only pointers to
  // them.
  return controls;
}

}  // namespace qv
