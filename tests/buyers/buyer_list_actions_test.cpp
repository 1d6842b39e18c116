/*
 * Tests the buyer-list buttons in BuyerListActions (import, paste, export and clear) against a
 * fake view whose dialogs return preset answers, and checks what the BuyerList, its model and the
 * store hold afterwards. Each ListButtons test builds a fresh temp folder holding an empty store,
 * a list bound to that store, a model over the list, a WorkGate, and the actions wired to all of
 * them. The import and paste helpers wait for import_finished and then call show_changes, so the
 * model's row count is current when the test checks it. kept_rows reopens the folder as a new
 * Store to see what a restart would find, while shown_rows reads the live list. The last test
 * drives a bare BuyerList from a worker thread to check how its changes are batched for an
 * observer.
 */
#include "buyers/buyer_list_actions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <filesystem>
#include <string_view>
#include <thread>
#include <utility>

#include "buyers/buyer_file.h"
#include "buyers/buyer_list_model.h"
#include "buyers/buyer_list_view.h"
#include "core/work_gate.h"
#include "support/buyer_rows_of.h"
#include "support/log_recorder.h"
#include "support/message_recorder.h"
#include "support/store_files.h"
#include "support/temp_folder.h"
#include "text/charset.h"

namespace qv::buyers {
namespace {

using test::compact_rows;
using test::plain_rows;

// The window's file dialogs as plain data.
class FakeBuyerListView : public BuyerListView {
 public:
  // Records each proposed start path in call order, so tests can check where the open dialog would
  // begin, then answers with chosen.
  std::optional<QString> choose_file_to_open(const QString& proposed) override {
    opened_from.push_back(proposed);
    return chosen;
  }
  // Only counts the calls; the save dialog gives the same answer as the open dialog.
  std::optional<QString> choose_file_to_save() override {
    ++save_dialogs;
    return chosen;
  }
  // Records the preview and the proposal for every call, even a cancelled one. It returns nothing
  // when columns_taken is false, otherwise columns_chosen, or the proposal accepted unchanged when
  // none is set.
  std::optional<store::ColumnChoice> choose_buyer_columns(const TablePreview& preview,
                                                          store::ColumnChoice proposed) override {
    previews.push_back(preview);
    proposals.push_back(proposed);
    if (!columns_taken) return std::nullopt;
    return columns_chosen.value_or(proposed);
  }

  std::optional<QString> chosen;  // the dialogs' answer; nothing: cancelled
  // The start path of every open dialog, oldest first.
  std::vector<QString> opened_from;
  int save_dialogs = 0;
  bool columns_taken = true;                          // false: the column dialog is cancelled
  std::optional<store::ColumnChoice> columns_chosen;  // nothing: the proposed ones
  // One entry per column-dialog call, in the same order as proposals.
  std::vector<TablePreview> previews;
  std::vector<store::ColumnChoice> proposals;
};

// The cells of a CSV text as a spreadsheet program reads them: a byte-order mark skipped, records
// ending in CR LF, cells split at commas, a quoted cell taken to its closing quote ("" a quote).
std::vector<std::vector<std::string>> read_csv(std::string_view text) {
  // Drops the UTF-8 byte-order mark so that the first header cell compares without it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string cell;
  bool in_quotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    // A doubled quote inside quotes is one literal quote, and both characters are consumed. This
    // branch must come before the toggle below; otherwise the pair would close and reopen the
    // quote and lose the character. For example, "a""b" reads as a"b.
    if (in_quotes && ch == '"' && text.substr(i, 2) == "\"\"") {
      cell += '"';
      ++i;
    } else if (ch == '"') {
      // A quote character itself never reaches the cell; it only switches quoting on or off.
      in_quotes = !in_quotes;
    } else if (in_quotes) {
      cell += ch;
    } else if (ch == ',') {
      record.push_back(std::exchange(cell, {}));
    } else if (text.substr(i, 2) == "\r\n") {
      record.push_back(std::exchange(cell, {}));
      records.push_back(std::exchange(record, {}));
      ++i;
    } else {
      cell += ch;
    }
  }
  return records;
}

// Members are declared in dependency order (folder, store, list, model, view, gate, actions)
// because each one is built from those before it.
class ListButtons : public testing::Test {
 protected:
  // Writes into the test folder and returns the path. A failed open is marked as a test failure,
  // but the path is still returned.
  QString write_file(const char* name, const QByteArray& bytes) {
    QString path = in_dir(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // The members already exist when this runs, so store refers to dir before make_empty_store is
  // called on that folder.
  void SetUp() override { test::make_empty_store(dir.path()); }

  // The spy is made before the call so that a finish signalled during import_buyer_list is not
  // missed. The wait is capped at ten seconds, which covers the 40000-line case.
  void import_file(const QString& path) {
    view.chosen = path;
    QSignalSpy finished(&actions, &BuyerListActions::import_finished);
    actions.import_buyer_list();
    ASSERT_TRUE(finished.wait(10000));
    model.show_changes();
  }

  // Works like import_file, but the text is handed in directly, so no file dialog is involved.
  void paste(const QString& text) {
    QSignalSpy finished(&actions, &BuyerListActions::import_finished);
    actions.paste_buyers(text);
    ASSERT_TRUE(finished.wait(10000));
    model.show_changes();
  }

  // The list kept in the store, as a program started afresh finds it.
  std::vector<BuyerRow> kept_rows() {
    // Uses a second Store on the same folder and a fresh list, so only what the actions wrote to
    // disk is seen, not the list held in memory.
    store::Store reopened(dir.path());
    BuyerList kept(&reopened);
    kept.restore_kept();
    return kept.read([](const BuyerRows& rows, const FailureNotes&) { return plain_rows(rows); });
  }

  std::vector<BuyerRow> shown_rows() {
    return list.read([](const BuyerRows& rows, const FailureNotes&) { return plain_rows(rows); });
  }

  QByteArray read_file(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  // Only builds the path; the file need not exist (missing.txt relies on this).
  QString in_dir(const char* name) const { return QString::fromStdString(dir.file(name)); }

  test::TempFolder dir;
  store::Store store{dir.path()};
  BuyerList list{&store};
  BuyerListModel model{list, nullptr};
  FakeBuyerListView view;
  WorkGate gate;
  BuyerListActions actions{list, view, gate, &store, nullptr};
  // Collects the message requests raised during the test; tests read them through shown().
  test::MessageRecorder messages;
};

TEST_F(ListButtons, ImportShowsTheRowsAndTheirCount) {
  struct Case {
    const char* name;
    int lines;
  };
  // Covers an empty file, a few lines, and a long file of 40000 lines.
  const Case cases[] = {{"empty", 0}, {"short", 3}, {"long", 40000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes;
    // Each line reads like "nick 7\r\n", so every row has a nickname and an ID.
    for (int i = 0; i < c.lines; ++i) bytes += "nick " + QByteArray::number(i) + "\r\n";
    // Made inside the loop so that each case counts only its own rows_replaced signal, which
    // carries the new row count.
    QSignalSpy replaced(&model, &BuyerListModel::rows_replaced);
    import_file(write_file(c.name, bytes));
    EXPECT_EQ(model.rowCount(), c.lines);
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0][0].toInt(), c.lines);
    EXPECT_EQ(list.counts().total, c.lines);
    // The open dialog is proposed the start folder followed by "/.txt".
    EXPECT_TRUE(view.opened_from.back().endsWith(QStringLiteral("/.txt")));
  }
  EXPECT_TRUE(messages.shown().empty());
}

// The file dialog starts beside the program when the program keeps its store there (a folder of
// its own), in the home folder when it is installed.
TEST_F(ListButtons, FirstImportStartsWhereTheSellerKeepsFiles) {
  // With no answer set, both dialogs are cancelled, so only their proposed start paths are
  // recorded.
  view.chosen.reset();
  actions.import_buyer_list();
  // A store placed in the program's own folder should make the dialog start there; the fixture's
  // temp-folder store leads to the home folder.
  store::Store beside_program(QCoreApplication::applicationDirPath().toStdString());
  BuyerListActions unpacked(list, view, gate, &beside_program, nullptr);
  unpacked.import_buyer_list();
  EXPECT_EQ(view.opened_from, (std::vector<QString>{QDir::homePath() + QStringLiteral("/.txt"),
                                                    QCoreApplication::applicationDirPath() +
                                                        QStringLiteral("/.txt")}));
}

TEST_F(ListButtons, ImportReplacesTheListAndFreesTheGate) {
  import_file(write_file("first.txt", "x 9\r\ny\r\n"));
  import_file(write_file("second.txt", "a 1\r\n"));
  // The second file replaces the first entirely, and numbering starts again at "1".
  EXPECT_EQ(shown_rows(), (std::vector<BuyerRow>{{"1", "a", "1", ""}}));
  // try_begin returning None means the gate was free, so the finished import released it.
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Run), WorkGate::Work::None);
}

TEST_F(ListButtons, FileTooLargeIsRefusedWithAMessageAndTheListStays) {
  import_file(write_file("first.txt", "x 9\r\ny\r\n"));
  const QString huge = write_file("huge.txt", "a 1\r\n");
  // Grows the file to one byte past kMaxBuyerFileBytes without writing its contents.
  std::filesystem::resize_file(huge.toStdString(), kMaxBuyerFileBytes + 1);
  // The refused import still signals import_finished, because the helper waits for it.
  import_file(huge);
  const std::vector<BuyerRow> first = {{"1", "x", "9", ""}, {"2", "y", "", ""}};
  EXPECT_EQ(shown_rows(), first);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(kept_rows(), first) << "the kept list stays too";
  ASSERT_EQ(messages.shown().size(), 1U);
  EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Exclamation);
  // The message text contains the phrase that calls the buyer file too large.
  EXPECT_NE(messages.shown()[0].text.find("买家文件太大"), std::string::npos);
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Run), WorkGate::Work::None);
}

TEST_F(ListButtons, UnreadableFileLeavesAnEmptyList) {
  import_file(write_file("first.txt", "x 9\r\n"));
  // A missing file empties the list without showing a message, unlike the oversized file above,
  // which kept the list.
  import_file(in_dir("missing.txt"));
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(list.counts().total, 0);
  EXPECT_TRUE(messages.shown().empty());
}

TEST_F(ListButtons, CancelledDialogsChangeNothing) {
  import_file(write_file("buyers.txt", "a 1\r\n"));
  view.chosen.reset();
  actions.import_buyer_list();
  // The save dialog is still opened once; cancelling it writes nothing and shows nothing.
  actions.export_buyer_list(false);
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(view.save_dialogs, 1);
  EXPECT_TRUE(messages.shown().empty());
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Run), WorkGate::Work::None);
}

TEST_F(ListButtons, ImportIsRefusedWhileOtherWorkRuns) {
  for (WorkGate::Work running : {WorkGate::Work::Import, WorkGate::Work::Run}) {
    // try_begin returns None when it took the gate, so the other work holds it for the import
    // attempt that follows.
    ASSERT_EQ(gate.try_begin(running), WorkGate::Work::None);
    actions.import_buyer_list();
    // Released before the next round, so each round meets exactly one running kind of work.
    gate.end();
  }
  // The refusal comes before the open dialog, so no start path is recorded.
  EXPECT_TRUE(view.opened_from.empty());
  ASSERT_EQ(messages.shown().size(), 2U);
  EXPECT_EQ(messages.shown()[0].text, "正在导入买家，请等导入完成后再试！");
  EXPECT_EQ(messages.shown()[1].text, "正在添加会员，请先停止添加再导入！");
  for (const MessageRequest& shown : messages.shown()) {
    EXPECT_EQ(shown.icon, MessageIcon::Exclamation);
  }
}

TEST_F(ListButtons, ExportWritesTheChosenRowsAndReportsTheCount) {
  struct Case {
    bool handled;
    const char* bytes;
    int count;
  };
  // Only row 0 gets a result, so the handled export holds "a 1" and the rest holds b and c. Row b
  // has an empty ID and is written as "b " with a trailing space; count is the number of rows
  // written.
  const Case cases[] = {{true, "a 1\r\n", 1}, {false, "b \r\nc 3\r\n", 2}};
  import_file(write_file("buyers.txt", "a 1\r\nb\r\nc 3\r\n"));
  list.set_result(0, "添加成功", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handled);
    // Names without an extension are used exactly as the dialog returns them.
    view.chosen = in_dir(c.handled ? "handled" : "rest");
    actions.export_buyer_list(c.handled);
    EXPECT_EQ(read_file(*view.chosen), QByteArray(c.bytes));
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().text,
              "保存成功到：" + view.chosen->toStdString() + ",共计：" + std::to_string(c.count));
    EXPECT_EQ(messages.shown().back().title, "成功");
  }
}

// A nickname, ID or reason that a spreadsheet would run as a formula is written as text: a ' before
// it inside the quotes, the rest of the cell as it was. The text exports keep it as it stands.
TEST_F(ListButtons, FormulaLikeCellsOfTheReasonsExportAreText) {
  struct Case {
    const char* name;
    std::string text;     // put in the nickname, ID and reason
    std::string written;  // the cell as the CSV file holds it
  };
  const Case cases[] = {
      {"hyperlink", "=HYPERLINK(\"http://x\",\"x\")",
       "\"'=HYPERLINK(\"\"http://x\"\",\"\"x\"\")\""},
      {"plus", "+1+2", "\"'+1+2\""},
      {"minus", "-3+4", "\"'-3+4\""},
      {"at", "@SUM(1,2)", "\"'@SUM(1,2)\""},
      {"tab_led", "\t1", "\"'\t1\""},
      {"cr_led", "\r1", "\"'\r1\""},
      {"negative_number", "-5", "\"'-5\""},
      {"plain", "buyer1", "buyer1"},
      {"sign_inside", "a-b=c", "a-b=c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same text goes into the nickname and the ID. set_result then attaches it as the failure
    // reason, so three cells of the CSV carry it.
    list.replace(compact_rows({{"", c.text, c.text, "添加失败"}}));
    list.set_result(0, "添加失败", c.text);
    // The note's time stamp is read back so that the expected line can be built exactly.
    const std::string time =
        list.read([](const BuyerRows&, const FailureNotes& notes) { return notes.at(0).time; });
    view.chosen = in_dir("reasons.csv");
    actions.export_failure_reasons();
    const QByteArray csv = read_file(*view.chosen);
    // The whole file is expected: the byte-order mark, the header, then row number 1 with its six
    // cells and CR LF.
    EXPECT_EQ(csv.toStdString(), "\xEF\xBB\xBF序号,买家旺旺,买家ID,添加结果,失败原因,时间\r\n1," +
                                     c.written + "," + c.written + ",添加失败," + c.written + "," +
                                     time + "\r\n");
    const auto records = read_csv(csv.toStdString());
    ASSERT_EQ(records.size(), 2U);
    ASSERT_EQ(records[1].size(), 6U);
    // Read back as a spreadsheet would read it, no cell starts with =, +, -, @, tab or CR. The
    // prefixed cells now start with '.
    for (const std::string& cell : records[1]) {
      EXPECT_EQ(std::string_view("=+-@\t\r").find(cell.front()), std::string_view::npos) << cell;
    }
    // Every formula-like case is written changed, so the reader sees the apostrophe before the
    // original text; plain cells come back as they are.
    const std::string shown = c.written == c.text ? c.text : "'" + c.text;
    EXPECT_EQ(records[1][1], shown);
    EXPECT_EQ(records[1][2], shown);
    EXPECT_EQ(records[1][4], shown);

    view.chosen = in_dir("handled.txt");
    actions.export_buyer_list(true);
    // The text export of handled rows writes nickname and ID unchanged, separated by one space.
    EXPECT_EQ(read_file(*view.chosen).toStdString(), c.text + " " + c.text + "\r\n");
  }
}

TEST_F(ListButtons, ExportThatCannotBeWrittenSaysSo) {
  // The folder does not exist, so writing must fail.
  view.chosen = in_dir("no/such/folder/out.txt");
  actions.export_buyer_list(false);
  ASSERT_EQ(messages.shown().size(), 1U);
  // The message names the path that could not be written, and no success message follows it.
  EXPECT_EQ(messages.shown()[0].text, "保存失败，无法写入文件：" + view.chosen->toStdString());
  EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Exclamation);
}

TEST_F(ListButtons, ClearingEmptiesTheList) {
  import_file(write_file("buyers.txt", "a 1\r\nb 2\r\n"));
  actions.clear_buyer_list();
  // Clearing only marks the changes; the model shows them after show_changes.
  model.show_changes();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(list.counts().total, 0);
}

TEST_F(ListButtons, StoreHoldsTheImportedListUntilClearedOrReplaced) {
  import_file(write_file("first.txt", "a 1\r\nb\r\n"));
  EXPECT_EQ(kept_rows(), shown_rows());
  EXPECT_EQ(kept_rows().size(), 2U);
  view.chosen.reset();
  // With no answer set, the dialog cancels; the store must still hold the first list.
  actions.import_buyer_list();
  EXPECT_EQ(kept_rows().size(), 2U) << "a cancelled import keeps the list";
  import_file(write_file("second.txt", "c 3\r\n"));
  EXPECT_EQ(kept_rows(), (std::vector<BuyerRow>{{"1", "c", "3", ""}}));
  actions.clear_buyer_list();
  EXPECT_TRUE(kept_rows().empty());
}

// Each result is kept the moment it is set, with the row's reason shown beside it.
TEST_F(ListButtons, ResultsAreKeptAsTheyAreSetAndComeBackWithTheirCounts) {
  import_file(write_file("buyers.txt", "a 1\r\nb\r\nc 3\r\n"));
  // No explicit save is called; the store must have the results by the time kept_rows reopens it.
  list.set_result(0, "添加成功", {});
  list.set_result(1, "添加失败", "没有买家ID");
  const std::vector<BuyerRow> expected = {
      {"1", "a", "1", "添加成功"}, {"2", "b", "", "添加失败"}, {"3", "c", "3", ""}};
  EXPECT_EQ(kept_rows(), expected);
  store::Store reopened(dir.path());
  BuyerList restored(&reopened);
  restored.restore_kept();
  // Counts are rebuilt from the kept results: three rows, two handled, one success and one
  // failure. Row c has no result, so it is not handled.
  const store::ListCounts counts = restored.counts();
  EXPECT_EQ(counts.total, 3);
  EXPECT_EQ(counts.handled, 2);
  EXPECT_EQ(counts.successes, 1);
  EXPECT_EQ(counts.failures, 1);
  model.show_changes();
  // The failure reason becomes the result cell's tooltip, wrapped in <qt>…</qt>.
  EXPECT_EQ(model.data(model.index(1, BuyerListModel::kResult), Qt::ToolTipRole).toString(),
            QStringLiteral("<qt>没有买家ID</qt>"));
}

// A marketplace order export: GBK, long numbers as ="…", a buyer on several orders.
const char kOrderExport[] =
    "订单编号,买家会员名,买家支付宝账号,买家应付货款,买家ID\r\n"
    "=\"2984000000000001\",tb_小明,a@x.cn,12.50,=\"2200000000001\"\r\n"
    "=\"2984000000000002\",\"tb,quoted\",b@x.cn,8.00,=\"2200000000002\"\r\n"
    "=\"2984000000000003\",tb_小明,a@x.cn,3.00,=\"2200000000001\"\r\n"
    "=\"2984000000000004\",,c@x.cn,1.00,\r\n"
    "=\"2984000000000005\",tb_红,d@x.cn,5.00,\r\n";

TEST_F(ListButtons, OrderExportLoadsItsDistinctBuyersWithTheNamedColumns) {
  // Gives the import a previous list to replace.
  import_file(write_file("old.txt", "x 9\r\n"));
  test::LogRecorder log;
  // Converted to GBK, since the export under test is a GBK file.
  import_file(write_file("orders.csv", QByteArray::fromStdString(text::utf8_to_gbk(kOrderExport))));
  ASSERT_EQ(view.previews.size(), 1U);
  EXPECT_EQ(view.previews[0].header,
            (std::vector<std::string>{"订单编号", "买家会员名", "买家支付宝账号", "买家应付货款",
                                      "买家ID"}));
  EXPECT_EQ(view.previews[0].rows.size(), 5U);
  // Proposes the member-name column 1 and the ID column 4, counted from zero, by their header
  // names.
  EXPECT_EQ(view.proposals[0], (store::ColumnChoice{1, 4}));
  // The third order repeats the first buyer and is dropped, and the order with no name and no ID
  // is skipped. The quoted nickname keeps its comma, and IDs lose their ="…" wrapping.
  const std::vector<BuyerRow> expected = {{"1", "tb_小明", "2200000000001", ""},
                                          {"2", "tb,quoted", "2200000000002", ""},
                                          {"3", "tb_红", "", ""}};
  EXPECT_EQ(shown_rows(), expected);
  EXPECT_EQ(kept_rows(), expected);
  // Logs 3 buyers imported, 1 empty line skipped and 1 duplicate.
  EXPECT_EQ(log.text(), "导入3个买家（跳过空行1个，重复1个）\r\n");
  EXPECT_TRUE(messages.shown().empty());

  // Exported, the list imports back to the same rows.
  view.chosen = in_dir("rest.txt");
  // With nothing handled, the rest export holds all three rows, and importing it back must give
  // the same list.
  actions.export_buyer_list(false);
  import_file(in_dir("rest.txt"));
  EXPECT_EQ(shown_rows(), expected);
}

// The seller's columns are proposed again for a file of the same header, not for another.
TEST_F(ListButtons, ChosenColumnsAreProposedForTheSameHeader) {
  // The first file takes column 2 as the nickname and no ID, so row "3,…" becomes nickname "3".
  view.columns_chosen = store::ColumnChoice{2, store::kNoColumn};
  import_file(write_file("first.csv", "a,b,c\r\n1,2,3\r\n"));
  EXPECT_EQ(shown_rows(), (std::vector<BuyerRow>{{"1", "3", "", ""}}));
  // From here on the proposal is accepted, so the proposals show what the actions remembered.
  view.columns_chosen.reset();
  import_file(write_file("second.csv", "a,b,c\r\n4,5,6\r\n"));
  import_file(write_file("other.csv", "a,b\r\n4,5\r\n"));
  ASSERT_EQ(view.proposals.size(), 3U);
  EXPECT_EQ(view.proposals[0], (store::ColumnChoice{0, store::kNoColumn}));
  EXPECT_EQ(view.proposals[1], (store::ColumnChoice{2, store::kNoColumn}));
  // A different header (two columns) gets the default proposal again, not the remembered choice.
  EXPECT_EQ(view.proposals[2], (store::ColumnChoice{0, store::kNoColumn}));
}

TEST_F(ListButtons, CancelledColumnChoiceOrBadTableLeavesTheList) {
  import_file(write_file("first.txt", "x 9\r\n"));
  // Cancels the column dialog for the order export.
  view.columns_taken = false;
  import_file(write_file("orders.csv", kOrderExport));
  import_file(write_file("empty.csv", ""));
  import_file(write_file("book.xlsx", "PK\x03\x04 not really a workbook"));
  // A .txt file starting with the zip signature is treated as a table, so it is refused like the
  // .xlsx.
  import_file(write_file("book.txt", "PK\x03\x04 not really a workbook"));
  EXPECT_EQ(shown_rows(), (std::vector<BuyerRow>{{"1", "x", "9", ""}}));
  // Only the order export got as far as the column dialog.
  EXPECT_EQ(view.previews.size(), 1U);
  // Four later imports all leave the list as it was; three of them show a message, each saying the
  // list stays unchanged.
  ASSERT_EQ(messages.shown().size(), 3U);
  for (const MessageRequest& shown : messages.shown()) {
    EXPECT_NE(shown.text.find("列表保持不变"), std::string::npos) << shown.text;
  }
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Run), WorkGate::Work::None);
}

// Pasted buyers come after the list's rows, which keep their results; buyers already listed or
// pasted twice are left out.
TEST_F(ListButtons, PastedBuyersAreAddedAfterTheList) {
  import_file(write_file("first.txt", "a 1\r\nb\r\n"));
  list.set_result(0, "添加成功", {});
  test::LogRecorder log;
  // Plain lines: c and d are new; b (already listed) and the second c are duplicates; the blank
  // line is skipped. No preview appears, because this text is not treated as a table.
  paste(QStringLiteral("c 3\nb\n\nd\nc\n"));
  EXPECT_TRUE(view.previews.empty());
  // Tab-separated text with a header is shown as a table. Columns 0 and 2 are proposed by name, e
  // is added, and a is a duplicate of a listed buyer.
  paste(QStringLiteral("买家会员名\t金额\t买家ID\ne\t1.00\t5\na\t2.00\t\n"));
  ASSERT_EQ(view.previews.size(), 1U);
  EXPECT_EQ(view.proposals[0], (store::ColumnChoice{0, 2}));
  // Tab-separated rows with no recognised header still go through the column dialog. Columns are
  // named by number, and f and g come in without IDs.
  paste(QStringLiteral("f\t6\ng\t7\n"));
  ASSERT_EQ(view.previews.size(), 2U);
  EXPECT_EQ(view.previews[1].header, (std::vector<std::string>{"第1列", "第2列"}));
  const std::vector<BuyerRow> expected = {
      {"1", "a", "1", "添加成功"}, {"2", "b", "", ""}, {"3", "c", "3", ""}, {"4", "d", "", ""},
      {"5", "e", "5", ""},         {"6", "f", "", ""}, {"7", "g", "", ""}};
  // Row a keeps its earlier result, and the pasted rows are numbered on from the list's end.
  EXPECT_EQ(shown_rows(), expected);
  EXPECT_EQ(kept_rows(), expected);
  EXPECT_EQ(model.rowCount(), 7);
  EXPECT_EQ(log.text(),
            "导入2个买家（跳过空行1个，重复2个）\r\n"
            "导入1个买家（跳过空行0个，重复1个）\r\n"
            "导入2个买家（跳过空行0个，重复0个）\r\n");
}

// However fast a worker writes, the list tells its observer once until the changes are taken;
// the changes then span every row written.
TEST(BuyerListChanges, ObserverIsToldOnceUntilItTakesTheChanges) {
  BuyerList list;
  // A thousand identical rows; the test is about notifications, not content.
  list.replace(compact_rows(std::vector<BuyerRow>(1000, {"", "a", "1", ""})));
  int told = 0;
  list.set_observer([&] { ++told; });
  // Takes the changes left by replace, so the worker's writes start a fresh batch.
  list.take_changes();
  std::thread worker([&] {
    // Writes to rows 10 through 899, which is 890 results, from another thread.
    for (std::size_t i = 10; i < 900; ++i) list.set_result(i, "添加成功", {});
  });
  worker.join();
  // The observer is told once for the whole batch, since the changes were never taken in between.
  EXPECT_EQ(told, 1);
  const ListChanges changes = list.take_changes();
  EXPECT_FALSE(changes.replaced);
  // The change range spans exactly the first and last rows written.
  EXPECT_EQ(changes.first, 10U);
  EXPECT_EQ(changes.last, 899U);
  EXPECT_EQ(list.counts().successes, 890);
  list.set_result(5, "添加失败", "x");
  // Once the changes have been taken, the next write tells the observer again.
  EXPECT_EQ(told, 2);
  list.take_changes();
  // An empty result returns the row to unhandled, so the failure count falls back to 0 and only
  // the 890 successes stay handled.
  list.set_result(5, "", "y");  // given back
  EXPECT_EQ(list.counts().failures, 0);
  EXPECT_EQ(list.counts().handled, 890);
}

}  // namespace
}  // namespace qv::buyers
