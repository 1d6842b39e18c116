/*
 * Tests the main window end to end: each control's name, geometry and caption, plain-text display
 * of server texts, and importing, pasting and exporting buyers through the file dialog's chooser
 * hook. They also cover the run log box, the log folder button and closing. The Window fixture
 * builds one MainWindow over an empty temporary store, with update and development logs set in
 * UpdateTexts, and a MessageRecorder collects the message boxes the window raises. import_file
 * installs a chooser, clicks the import button and waits for import_finished.
 * run_log_lines_once_shown waits for lines that reach the box only on a later frame.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <thread>

#include "app/update_log.h"
#include "app/update_texts.h"
#include "buyers/buyer_list_actions.h"
#include "buyers/buyer_list_model.h"
#include "core/run_log.h"
#include "shop/shop_login.h"
#include "shop/shop_login_window.h"
#include "shop/shop_state.h"
#include "skin/skin_engine.h"
#include "support/buyer_rows_of.h"
#include "support/memory_keyring.h"
#include "support/message_recorder.h"
#include "support/store_files.h"
#include "support/temp_folder.h"
#include "widgets/column_choice_dialog.h"
#include "widgets/common_file_dialog.h"
#include "widgets/links.h"
#include "widgets/qt_message_boxes.h"

namespace qv {
namespace {

// x and y are relative to the control's parent, as QWidget::geometry is; for example, 按钮_导入 at
// 8,274 lies inside 分组框1.
struct ExpectedControl {
  const char* name;
  int x, y, width, height;
  const char* text;  // caption; nullptr where the control has none
};

// Each entry is looked up by objectName anywhere under the window, so every name must be unique
// among its children.
const ExpectedControl kExpected[] = {
    {"选择夹1", 0, 8, 752, 544, nullptr},
    {"按钮7", 11, 41, 110, 24, "访问软件官网"},
    {"按钮1", 129, 41, 110, 24, "软件操作教程下载"},
    {"按钮8", 249, 41, 120, 24, "加入Velmarch通知QQ群"},
    {"按钮10", 498, 41, 110, 24, "联系技术QQ"},
    {"按钮11", 619, 40, 110, 24, "联系销售QQ"},
    {"编辑框_更新日志", 11, 71, 725, 449, nullptr},
    {"分组框1", 16, 24, 400, 320, "待添加列表"},
    {"超级列表框_待添加", 8, 16, 376, 247, nullptr},
    {"按钮_导入", 8, 274, 80, 32, "导入买家"},
    {"按钮_导出已添加", 107, 274, 80, 32, "导出已添加"},
    {"按钮_导出未添加", 206, 274, 80, 32, "导出未添加"},
    {"按钮_清空", 303, 274, 80, 32, "清空列表"},
    {"分组框2", 424, 24, 312, 320, "操作界面"},
    {"按钮_登录淘宝", 24, 24, 256, 32, "登录淘宝店铺（支持子帐号/主帐号操作）"},
    {"透明标签4", 26, 64, 53, 16, "当前店铺："},
    {"透明标签_店铺", 92, 64, 115, 16, "当前未登录店铺"},
    {"透明标签1", 25, 86, 142, 27, "选择要将会员到入到标签："},
    {"组合框_标签", 24, 112, 168, 20, nullptr},
    {"按钮_刷新标签", 198, 108, 82, 24, "刷新标签"},
    {"标签15", 24, 144, 272, 64,
     "1.请先登录淘宝！\n\n2.选择一个标签(即将会员添加到你选择的标签内)\n\n3."
     "导入买家到待添加列表框，点“开始”进行添加.\n\n"},
    {"按钮_开始", 24, 216, 119, 32, "开始添加"},
    {"按钮_清空数据库", 171, 216, 117, 32, "清空数据库(谨慎)"},
    {"进度条1", 24, 259, 264, 21, nullptr},
    {"透明标签55", 25, 287, 32, 16, "失败："},
    {"透明标签_失败", 64, 284, 33, 24, "0"},
    {"透明标签2", 124, 288, 31, 16, "成功："},
    {"透明标签_已添加", 159, 288, 48, 16, "0"},
    {"透明标签3", 220, 287, 35, 16, "总数："},
    {"透明标签_会员总数", 264, 288, 39, 16, "0"},
    {"分组框3", 16, 352, 720, 168, "运行日志："},
    {"编辑框1", 8, 16, 704, 122, ""},
    {"按钮_打开日志文件夹", 612, 142, 100, 22, "打开日志文件夹"},
    {"编辑框_开发日志", 5, 32, 736, 488, "line 1\nline 2"},
};

// The casts are tried in order and the first match wins. Controls with none of these kinds, such
// as the combo box or progress bar, give an empty string, which is why their entries carry
// nullptr.
QString caption(QWidget* widget) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return edit->toPlainText();
  return {};
}

class Window : public testing::Test {
 protected:
  // With no type argument this returns any QWidget of that name, or nullptr when none exists.
  template <typename T = QWidget>
  T* find(const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
  }

  // Imports the file through the buyer list's button, answering the dialog with `path`.
  void import_file(const QString& path) {
    // path is captured by value so the chooser still holds its own copy once import_file returns.
    // The proposal ending in "/.txt" shows that the dialog offers a bare .txt name in some folder.
    window.file_dialog().set_chooser(
        [&, path](CommonFileDialog::Mode mode, const QString& proposed) {
          EXPECT_EQ(mode, CommonFileDialog::Mode::Open);
          EXPECT_TRUE(proposed.endsWith(QStringLiteral("/.txt")));
          return std::optional<QString>(path);
        });
    // The spy is created before the click so an emission during it is not missed; wait runs the
    // event loop for up to ten seconds.
    QSignalSpy finished(&window.buyer_actions(), &buyers::BuyerListActions::import_finished);
    find<QAbstractButton>("按钮_导入")->click();
    ASSERT_TRUE(finished.wait(10000));
  }

  QString in_dir(const char* name) const { return QString::fromStdString(dir.file(name)); }

  // The run log box's lines once `last` has reached it (lines show at the next frame).
  QStringList run_log_lines_once_shown(const QString& last) {
    auto* box = find<QPlainTextEdit>("编辑框1");
    // qWaitFor keeps processing events until the predicate holds. The text is read and split even
    // on timeout, so the caller's assertions report what did arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->toPlainText().contains(last); }, 10000));
    return box->toPlainText().split(QLatin1Char('\n'));
  }

  // The QFile closes when it goes out of scope, so the bytes are on disk before the path is
  // returned; a failed open is only an EXPECT, so the test goes on and fails later.
  QString write_temp(const char* name, const QByteArray& bytes) {
    QString path = in_dir(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  test::TempFolder dir;
  // The function is static so it can run inside the member initializer of window. The update log's
  // entries are separated by "@", and the development log uses CRLF, which the edit box shows as
  // plain newlines.
  static UpdateTexts& texts_with_logs(UpdateTexts& texts) {
    texts.update_log = "A@B@C";
    texts.dev_log = "line 1\r\nline 2";
    return texts;
  }

  // An empty store of the window's own, never the one beside the built program.
  static const std::string& with_store(const test::TempFolder& folder) {
    test::make_empty_store(folder.path());
    return folder.path();
  }

  skin::SkinEngine skin;
  UpdateTexts update_texts;
  shop::ShopState shop;
  run::RunCounters counters;
  // Members are built in declaration order, so dir and update_texts exist before window uses them,
  // and with_store has made the store before the window opens it.
  MainWindow window{skin,
                    texts_with_logs(update_texts),
                    shop,
                    counters,
                    with_store(dir),
                    std::make_unique<test::MemoryKeyring>()};
  test::MessageRecorder messages;
};

TEST_F(Window, HoldsEveryControlWithItsNamePlaceAndCaption) {
  EXPECT_EQ(window.size(), QSize(753, 560));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvane2.1"));
  auto* tabs = find<QTabWidget>("选择夹1");
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("首页"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("打标导入会员"));
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("软件开发日志"));
  for (const ExpectedControl& expected : kExpected) {
    SCOPED_TRACE(expected.name);
    QWidget* widget = find(expected.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(expected.x, expected.y, expected.width, expected.height));
    if (expected.text) {
      EXPECT_EQ(caption(widget), QString::fromUtf8(expected.text));
    }
  }
  // The start button begins disabled.
  EXPECT_FALSE(find("按钮_开始")->isEnabled());
  // "A@B@C" is shown last entry first, each entry after two blank lines and three spaces; the
  // CRLFs of update_log_box_text become plain newlines in the edit box.
  EXPECT_EQ(find<QPlainTextEdit>("编辑框_更新日志")->toPlainText(),
            QStringLiteral("\n\n   C\n\n   B\n\n   A"));
  auto* list = find<QTableView>("超级列表框_待添加");
  // The first header uses a full-width full stop.
  const char* headers[] = {"No．", "买家旺旺", "买家ID", "添加结果"};
  const int widths[] = {50, 100, 130, 80};
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(),
              QString::fromUtf8(headers[column]));
    EXPECT_EQ(list->columnWidth(column), widths[column]);
  }
  EXPECT_EQ(window.file_dialog().objectName(), QStringLiteral("通用对话框1"));
}

// A shop name or a server's message that looks like HTML is shown as it stands, links dead.
TEST_F(Window, LabelsShowServerTextsAsPlainText) {
  for (QLabel* label : window.findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  }
}

// The text a tooltip shows: Qt renders it as HTML when it guesses rich text.
QString shown_tooltip_text(const QLabel& tip) {
  // This copies Qt's own choice: plain text is shown as it stands, and AutoText is rendered as
  // HTML only when Qt::mightBeRichText guesses it is, in which case the tags disappear from what
  // is shown.
  if (tip.textFormat() == Qt::PlainText ||
      (tip.textFormat() == Qt::AutoText && !Qt::mightBeRichText(tip.text()))) {
    return tip.text();
  }
  QTextDocument html;
  html.setHtml(tip.text());
  return html.toPlainText();
}

// A reason in the marketplace's words that holds markup shows as those characters when the
// seller hovers over the result.
TEST_F(Window, FailureReasonTooltipShowsMarkupAsCharacters) {
  // Rendered as HTML, this reason would lose its img, b and a tags and turn &amp; into &, so an
  // exact match proves it is shown as characters.
  const QString reason = QStringLiteral(
      "淘宝拒绝添加会员（<img src=\"http://x.example/a.png\"><b>粗</b> &amp; <a href=x>链接</a>）");
  window.buyer_list().replace(test::compact_rows({{"", "a", "1", ""}}));
  window.buyer_list().set_result(0, "添加失败", reason.toStdString());
  // show_changes pushes the list's rows into the model, so the view has a row 0 to hover over.
  window.buyer_list_model().show_changes();
  window.show();
  auto* list = find<QTableView>("超级列表框_待添加");
  // Column 3 is the result column (添加结果), which carries the reason as its tooltip.
  const QPoint cell = list->visualRect(list->model()->index(0, 3)).center();
  // Sending a ToolTip help event straight to the viewport asks for the tooltip without a real
  // mouse hover.
  QHelpEvent hover(QEvent::ToolTip, cell, list->viewport()->mapToGlobal(cell));
  QApplication::sendEvent(list->viewport(), &hover);
  QLabel* tip = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The tooltip is Qt's QTipLabel, found by class name among the visible top-level widgets.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = qobject_cast<QLabel*>(widget);
        }
        return tip != nullptr;
      },
      10000));
  EXPECT_EQ(shown_tooltip_text(*tip), reason);
  // The tooltip is hidden so it does not carry over into later tests.
  QToolTip::hideText();
}

TEST(MessageBoxes, ShowServerTextsAsPlainText) {
  // The handler that records messages is swapped out so real Qt boxes appear, and the previous one
  // is restored afterwards.
  const MessageBoxHandler previous = set_message_box_handler(nullptr);
  install_qt_message_boxes();
  Qt::TextFormat format = Qt::AutoText;
  // The zero-delay timer fires inside the modal loop of message_box, reads the box's format and
  // accepts it, so message_box returns.
  QTimer::singleShot(0, [&format] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    format = box->textFormat();
    box->accept();
  });
  message_box("<a href=\"http://x.example/\">点我</a>");
  set_message_box_handler(previous);
  EXPECT_EQ(format, Qt::PlainText);
}

TEST(UpdateLogBox, ShowsTheLastEntryFirst) {
  // An empty middle entry still gets its own spaced block, a trailing "@" adds no empty entry, and
  // an empty log gives an empty text.
  const std::pair<const char*, const char*> cases[] = {
      {"A@B@C", "\r\n\r\n   C\r\n\r\n   B\r\n\r\n   A"},
      {"A@@B", "\r\n\r\n   B\r\n\r\n   \r\n\r\n   A"},
      {"A@", "\r\n\r\n   A"},
      {"", ""},
  };
  for (const auto& [log, text] : cases) EXPECT_EQ(update_log_box_text(log), text) << log;
}

TEST_F(Window, ImportFillsTheListAndReplacesTheLastOne) {
  // The second import replaces the first list. The blank line is skipped, rows are numbered 1 to
  // 3, and a line with only a nick gets an empty ID.
  import_file(write_temp("first.txt", "x 9\r\ny\r\nz 8\r\n"));
  import_file(write_temp("buyers.txt", "a 1\r\nb\r\n\r\nc 3\r\n"));
  const std::vector<buyers::BuyerRow> expected = {
      {"1", "a", "1", ""}, {"2", "b", "", ""}, {"3", "c", "3", ""}};
  EXPECT_EQ(test::plain_rows(window.buyer_list()), expected);
  EXPECT_EQ(find<QLabel>("透明标签_会员总数")->text(), QStringLiteral("3"));
  EXPECT_EQ(find<QProgressBar>("进度条1")->maximum(), 3);
}

TEST_F(Window, OrderExportLoadsThroughTheColumnDialog) {
  // A 10 ms timer owned by the window looks for the modal column dialog while import_file waits;
  // results go into a shared list because the lambda is owned by the timer.
  auto chosen = std::make_shared<QStringList>();
  auto* poll = new QTimer(&window);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, chosen] {
    auto* dialog = qobject_cast<ColumnChoiceDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择买家列"));
    auto* preview = dialog->findChild<QTableWidget*>();
    EXPECT_EQ(preview->rowCount(), 2);
    // The preview shows the cell's markup as characters.
    EXPECT_EQ(preview->item(0, 0)->text(), QStringLiteral("<b>1</b>"));
    for (const char* name : {"昵称列", "ID列"}) {
      chosen->push_back(dialog->findChild<QComboBox*>(QString::fromUtf8(name))->currentText());
    }
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
      if (button->text() == QStringLiteral("确定")) button->click();
    }
  });
  poll->start(10);
  import_file(write_temp("orders.csv",
                         "订单编号,买家会员名,买家ID\r\n<b>1</b>,tb_a,=\"22001\"\r\n2,tb_b,\r\n"));
  EXPECT_EQ(*chosen, (QStringList{QStringLiteral("买家会员名"), QStringLiteral("买家ID")}));
  EXPECT_EQ(test::plain_rows(window.buyer_list()),
            (std::vector<buyers::BuyerRow>{{"1", "tb_a", "22001", ""}, {"2", "tb_b", "", ""}}));
  EXPECT_EQ(find<QLabel>("透明标签_会员总数")->text(), QStringLiteral("2"));
  run_log_lines_once_shown(QStringLiteral("导入2个买家（跳过空行0个，重复0个）"));
}

// Ctrl+V on the list, or 粘贴买家 in its menu, adds the clipboard's buyers after the list's.
TEST_F(Window, PastedBuyersJoinTheList) {
  import_file(write_temp("buyers.txt", "a 1\r\n"));
  // The buyer list is on the second tab; it must be shown, and the window active, for the Paste
  // shortcut to reach it.
  find<QTabWidget>("选择夹1")->setCurrentIndex(1);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* list = find<QTableView>("超级列表框_待添加");
  list->setFocus();
  QGuiApplication::clipboard()->setText(QStringLiteral("b 2\nc\n"));
  QSignalSpy finished(&window.buyer_actions(), &buyers::BuyerListActions::import_finished);
  QTest::keySequence(list, QKeySequence::Paste);
  ASSERT_TRUE(finished.wait(10000));
  // The second paste has no trailing newline and still adds one buyer, numbered after the three
  // already there.
  QGuiApplication::clipboard()->setText(QStringLiteral("d"));
  list->findChild<QAction*>(QStringLiteral("粘贴买家"))->trigger();
  ASSERT_TRUE(finished.wait(10000));
  window.buyer_list_model().show_changes();
  EXPECT_EQ(test::plain_rows(window.buyer_list()),
            (std::vector<buyers::BuyerRow>{
                {"1", "a", "1", ""}, {"2", "b", "2", ""}, {"3", "c", "", ""}, {"4", "d", "", ""}}));
  EXPECT_EQ(find<QLabel>("透明标签_会员总数")->text(), QStringLiteral("4"));
}

TEST_F(Window, ImportOfALongListClampsTheProgressMaximum) {
  QByteArray bytes;
  for (int i = 0; i < 40000; ++i) bytes += "nick " + QByteArray::number(i) + "\r\n";
  import_file(write_temp("long.txt", bytes));
  EXPECT_EQ(find<QLabel>("透明标签_会员总数")->text(), QStringLiteral("40000"));
  // The total label shows all 40000 rows, while the progress maximum stops at 32767.
  EXPECT_EQ(find<QProgressBar>("进度条1")->maximum(), 32767);
}

TEST_F(Window, UnreadableFileLeavesAnEmptyList) {
  import_file(write_temp("first.txt", "x 9\r\n"));
  // A file that cannot be read still replaces the list, emptying the row from the first import,
  // and raises no message box.
  import_file(in_dir("missing.txt"));
  EXPECT_TRUE(window.buyer_list().size() == 0);
  EXPECT_EQ(find<QLabel>("透明标签_会员总数")->text(), QStringLiteral("0"));
  EXPECT_TRUE(messages.shown().empty());
}

TEST_F(Window, ExportProposesTheImportedFileAndReportsTheCount) {
  QString imported = write_temp("buyers.txt", "a 1\r\nb\r\n");
  import_file(imported);
  // Only row 0 is marked as added, so the export of added buyers writes just "a 1" and reports a
  // count of 1.
  window.buyer_list().set_result(0, "添加成功", {});
  QString target = in_dir("handled");
  window.file_dialog().set_chooser([&](CommonFileDialog::Mode mode, const QString& proposed) {
    EXPECT_EQ(mode, CommonFileDialog::Mode::Save);
    EXPECT_EQ(proposed, imported);
    return std::optional<QString>(target);
  });
  find<QAbstractButton>("按钮_导出已添加")->click();
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("a 1\r\n"));
  ASSERT_EQ(messages.shown().size(), 1U);
  EXPECT_EQ(messages.shown()[0].text, "保存成功到：" + target.toStdString() + ",共计：1");
  EXPECT_EQ(messages.shown()[0].title, "成功");
}

TEST_F(Window, ExportThatCannotBeWrittenSaysSo) {
  window.file_dialog().set_chooser([&](CommonFileDialog::Mode, const QString&) {
    // The chosen path lies in folders that do not exist, so the write fails.
    return std::optional<QString>(in_dir("no/such/folder/out.txt"));
  });
  find<QAbstractButton>("按钮_导出未添加")->click();
  ASSERT_EQ(messages.shown().size(), 1U);
  EXPECT_NE(messages.shown()[0].title, "成功");
  EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Exclamation);
}

TEST_F(Window, CancelledDialogsChangeNothing) {
  import_file(write_temp("buyers.txt", "a 1\r\n"));
  // An empty optional means the dialog was cancelled: neither the import nor the export may touch
  // the list or show a message.
  window.file_dialog().set_chooser(
      [](CommonFileDialog::Mode, const QString&) { return std::optional<QString>(); });
  find<QAbstractButton>("按钮_导入")->click();
  find<QAbstractButton>("按钮_导出未添加")->click();
  EXPECT_EQ(window.buyer_list().size(), 1U);
  EXPECT_TRUE(messages.shown().empty());
}

TEST_F(Window, ClearingKeepsTheTotal) {
  import_file(write_temp("buyers.txt", "a 1\r\nb 2\r\n"));
  // Clearing empties the rows, but the total label keeps the imported count of 2.
  find<QAbstractButton>("按钮_清空")->click();
  window.buyer_list_model().show_changes();
  EXPECT_EQ(window.buyer_list_model().rowCount(), 0);
  EXPECT_EQ(find<QLabel>("透明标签_会员总数")->text(), QStringLiteral("2"));
}

TEST_F(Window, RunLogKeepsTheOrderOfLinesFromAnyThread) {
  std::atomic<bool> done{false};
  // A worker thread appends 50 lines while the main thread handles events, up to 10 ms at a time,
  // until the worker is done.
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) append_run_log("line " + std::to_string(i) + "\r\n");
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  append_run_log("last\r\n");
  const QStringList lines = run_log_lines_once_shown(QStringLiteral("last"));
  // There are 52 parts: 50 worker lines, "last", and an empty part after the final newline.
  ASSERT_EQ(lines.size(), 52);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(lines[i], QStringLiteral("line %1").arg(i));
  EXPECT_EQ(lines[50], QStringLiteral("last"));
}

// The box keeps the last 10,000 lines however the texts carry them.
class RunLogBox : public Window, public testing::WithParamInterface<int> {};

TEST_P(RunLogBox, KeepsTheLast10000Lines) {
  const int lines_per_text = GetParam();
  for (int first = 0; first < 10050; first += lines_per_text) {
    std::string text;
    for (int i = first; i < first + lines_per_text; ++i)
      text += "line " + std::to_string(i) + "\r\n";
    append_run_log(text);
  }
  const QStringList lines = run_log_lines_once_shown(QStringLiteral("line 10049"));
  ASSERT_EQ(lines.size(), 10001);
  EXPECT_EQ(lines[0], QStringLiteral("line 50"));
  EXPECT_EQ(lines[9999], QStringLiteral("line 10049"));
  EXPECT_EQ(lines[10000], QString());
}

INSTANTIATE_TEST_SUITE_P(LinesPerText, RunLogBox, testing::Values(1, 2, 5));

TEST_F(Window, OpenLogFolderButtonOpensTheStateFolder) {
  // XDG_STATE_HOME is saved, pointed into the temporary folder, and restored (or unset)
  // afterwards; the link opener is replaced too, so nothing opens on the desktop.
  const std::optional<QByteArray> state_home = qEnvironmentVariableIsSet("XDG_STATE_HOME")
                                                   ? std::optional(qgetenv("XDG_STATE_HOME"))
                                                   : std::nullopt;
  qputenv("XDG_STATE_HOME", QByteArray::fromStdString(dir.file("state")));
  std::vector<std::string> opened;
  const LinkOpener desktop =
      set_link_opener([&](const std::string& link) { opened.push_back(link); });
  find<QAbstractButton>("按钮_打开日志文件夹")->click();
  set_link_opener(desktop);
  if (state_home) {
    qputenv("XDG_STATE_HOME", *state_home);
  } else {
    qunsetenv("XDG_STATE_HOME");
  }
  EXPECT_EQ(opened, std::vector<std::string>{"file://" + dir.file("state/quorvane")});
}

TEST_F(Window, ClosingAlsoClosesTheShopLoginWindow) {
  window.show();
  find<QAbstractButton>("按钮_登录淘宝")->click();
  // QPointer becomes null if the login window is deleted, so the check passes whether closing
  // deletes it or only hides it.
  QPointer<QWidget> login = window.shop_login().login_window();
  ASSERT_TRUE(login && login->isVisible());
  window.close();
  EXPECT_TRUE(!login || !login->isVisible());
}

}  // namespace
}  // namespace qv
