/*
 * Runs the buyer list's buttons. An import or a paste first takes the WorkGate as Import and then
 * works on the single reader_ thread. A plain buyer file or pasted lines go straight to the list.
 * A table is previewed on the worker, its columns are chosen on the UI thread through post_to_ui,
 * and a second worker reads the buyers. Every import path gives the gate back through gate_.end(),
 * mostly by end_import on the UI thread via finish_on_ui. Posted lambdas hold a QPointer, so they
 * do nothing once the object is gone. Exports build their bytes under the list's lock and write
 * them with QSaveFile.
 */
#include "buyers/buyer_list_actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSaveFile>
#include <algorithm>

#include "buyers/buyer_file.h"
#include "buyers/buyer_list.h"
#include "buyers/buyer_list_view.h"
#include "buyers/buyer_table.h"
#include "core/message_box.h"
#include "core/run_log.h"
#include "core/ui_thread.h"
#include "core/work_gate.h"
#include "store/store.h"

namespace qv::buyers {
namespace {

bool refuse_because_busy(WorkGate::Work running) {
  // None means try_begin gave this import the gate, which every later path must give back.
  if (running == WorkGate::Work::None) return false;
  message_box(running == WorkGate::Work::Import ? "正在导入买家，请等导入完成后再试！"
                                                : "正在添加会员，请先停止添加再导入！",
              {}, MessageButtons::Ok, MessageIcon::Exclamation);
  return true;
}

bool write_file(const QString& path, const std::string& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  auto size = static_cast<qint64>(bytes.size());
  // QSaveFile replaces the target only on commit, so a short or failed write leaves any existing
  // file as it was.
  return file.write(bytes.data(), size) == size && file.commit();
}

bool fits(store::ColumnChoice choice, std::size_t columns) {
  const auto column_fits = [columns](int column) {
    // The ID column may be kNoColumn; the nickname column must name a real column. With a 3-column
    // header, a kept nickname column 4 does not fit.
    return column >= store::kNoColumn && column < static_cast<int>(columns);
  };
  return choice.nick_column != store::kNoColumn && column_fits(choice.nick_column) &&
         column_fits(choice.id_column);
}

}  // namespace

BuyerListActions::BuyerListActions(BuyerList& list, BuyerListView& view, WorkGate& gate,
                                   store::Store* store, QObject* parent)
    : QObject(parent), list_(list), view_(view), gate_(gate), store_(store) {}

BuyerListActions::~BuyerListActions() {
  // The worker captures this, so it must finish before the object goes.
  if (reader_.joinable()) reader_.join();
}

void BuyerListActions::import_buyer_list() {
  if (refuse_because_busy(gate_.try_begin(WorkGate::Work::Import))) return;
  std::optional<QString> path =
      view_.choose_file_to_open(first_import_folder() + QStringLiteral("/.txt"));
  if (!path) {
    // A cancelled dialog only gives the gate back, without the import_finished signal.
    gate_.end();
    return;
  }
  // Assigning to a joinable std::thread calls std::terminate, so the previous worker is joined
  // first.
  if (reader_.joinable()) reader_.join();
  // The file is read, parsed and kept off the UI thread; the list takes the rows in one step. A
  // refused file leaves the list as it was.
  reader_ = std::thread([this, file = path->toStdString()] {
    // The first four bytes decide whether the file is a table or a buyer file.
    if (is_table_file(file, first_bytes_of(file, 4))) {
      open_table(file);
      return;
    }
    ReadBuyerFile read = read_buyer_file(file);
    // A refused file leaves the list as it was.
    if (read.refusal.empty()) list_.replace(std::move(read.rows));
    finish_on_ui(std::move(read.refusal));
  });
}

void BuyerListActions::paste_buyers(const QString& text) {
  if (refuse_because_busy(gate_.try_begin(WorkGate::Work::Import))) return;
  if (reader_.joinable()) reader_.join();
  reader_ = std::thread([this, pasted = text.toStdString()]() mutable {
    // A tab anywhere marks cells copied from a spreadsheet.
    if (pasted.find('\t') != std::string::npos) {
      open_pasted_table(std::move(pasted));
      return;
    }
    load_buyers(read_text_buyers(std::move(pasted)), Load::Append);
  });
}

void BuyerListActions::open_table(const std::string& file) {
  OpenedTable opened = open_table_file(file);
  std::string refusal = std::move(opened.refusal);
  TablePreview preview;
  // The preview is made only when the file opened; it can still set a refusal of its own.
  if (refusal.empty()) preview = preview_table(*opened.table, true, refusal);
  if (!refusal.empty()) return finish_on_ui(std::move(refusal));
  std::shared_ptr<const BuyerTable> table = std::move(opened.table);
  // The table is shared between this UI call and the worker that later reads its buyers.
  post_to_ui([self = QPointer<BuyerListActions>(this), table, preview = std::move(preview)] {
    if (self) self->choose_columns(table, preview, true, Load::Replace);
  });
}

void BuyerListActions::open_pasted_table(std::string text) {
  std::shared_ptr<const BuyerTable> table = csv_table(std::move(text), '\t');
  // Cells copied from a spreadsheet may start with its header, which then names the columns.
  std::string refusal;
  TablePreview preview = preview_table(*table, false, refusal);
  // Only a first row that names a nickname column counts as a header; the table is then previewed
  // again with that header.
  const bool has_header = refusal.empty() && !preview.rows.empty() &&
                          named_buyer_columns(preview.rows.front()).nick_column != store::kNoColumn;
  if (has_header) preview = preview_table(*table, true, refusal);
  if (!refusal.empty()) return finish_on_ui(std::move(refusal));
  post_to_ui(
      [self = QPointer<BuyerListActions>(this), table, preview = std::move(preview), has_header] {
        if (self) self->choose_columns(table, preview, has_header, Load::Append);
      });
}

void BuyerListActions::choose_columns(std::shared_ptr<const BuyerTable> table, TablePreview preview,
                                      bool has_header, Load load) {
  const std::string key = header_key(preview.header);
  store::ColumnChoice proposed = named_buyer_columns(preview.header);
  if (has_header && store_ != nullptr) {
    const std::optional<store::ColumnChoice> kept = store_->column_choice(key);
    // A choice kept for this header is used only when it still fits the header's columns.
    if (kept && fits(*kept, preview.header.size())) proposed = *kept;
  }
  // Without a named nickname column, the first column is proposed.
  if (proposed.nick_column == store::kNoColumn) proposed.nick_column = 0;
  const std::optional<store::ColumnChoice> chosen = view_.choose_buyer_columns(preview, proposed);
  if (!chosen) return end_import();
  // The worker that posted this call ends right after posting, so the join waits at most briefly.
  if (reader_.joinable()) reader_.join();
  reader_ = std::thread([this, table, key, has_header, load, columns = *chosen] {
    // Choices are kept only for tables with a header, since the key comes from the header.
    if (has_header && store_ != nullptr) store_->set_column_choice(key, columns);
    load_buyers(read_table_buyers(*table, columns, has_header), load);
  });
}

void BuyerListActions::load_buyers(TableBuyers buyers, Load load) {
  if (!buyers.refusal.empty()) return finish_on_ui(std::move(buyers.refusal));
  if (load == Load::Replace) {
    keep_distinct(buyers);
  } else {
    // Appending passes the list's current rows to keep_distinct, read under the list's lock.
    list_.read([&buyers](const BuyerRows& rows, const FailureNotes&) {
      keep_distinct(buyers, rows);
      return 0;
    });
  }
  // The log line is written before the list takes the rows.
  append_run_log(imported_line(buyers));
  if (load == Load::Replace) {
    list_.replace(std::move(buyers.rows));
  } else {
    list_.append(buyers.rows);
  }
  // An empty refusal means success: the import ends with no message.
  finish_on_ui({});
}

void BuyerListActions::finish_on_ui(std::string refusal) {
  post_to_ui([self = QPointer<BuyerListActions>(this), refusal = std::move(refusal)] {
    if (!self) return;
    self->end_import();
    // The gate is given back before the message shows, so the seller is free to act while it is
    // open.
    if (!refusal.empty()) message_box(refusal, {}, MessageButtons::Ok, MessageIcon::Exclamation);
  });
}

QString BuyerListActions::first_import_folder() const {
  // A program kept in a folder of its own, with its store beside it, keeps the buyer files there
  // too; an installed one starts at the home folder.
  const QString own = QCoreApplication::applicationDirPath();
  // A store in the program's own folder means a program kept in a folder of its own.
  return store_ != nullptr && QString::fromStdString(store_->folder()) == own ? own
                                                                              : QDir::homePath();
}

void BuyerListActions::end_import() {
  gate_.end();
  emit import_finished();
}

void BuyerListActions::export_buyer_list(bool handled) {
  int count = 0;
  // The export text and its count are built under the list's lock, so a run cannot change rows
  // halfway.
  const std::string text = list_.read([&](const BuyerRows& rows, const FailureNotes&) {
    return export_buyer_text(rows, handled, count);
  });
  // Nothing is shown when the dialog was cancelled or the write failed; a failure was already
  // told.
  if (const std::optional<QString> path = save_to_chosen_file(text)) {
    message_box("保存成功到：" + path->toStdString() + ",共计：" + std::to_string(count), "成功");
  }
}

void BuyerListActions::export_failure_reasons() {
  int count = 0;
  const std::string csv = list_.read([&](const BuyerRows& rows, const FailureNotes& notes) {
    return failure_reasons_csv(rows, notes, count);
  });
  if (const std::optional<QString> path = save_to_chosen_file(csv)) {
    message_box("失败原因已保存到：" + path->toStdString() + ",共计：" + std::to_string(count),
                "成功");
  }
}

std::optional<QString> BuyerListActions::save_to_chosen_file(const std::string& bytes) {
  std::optional<QString> path = view_.choose_file_to_save();
  if (path && !write_file(*path, bytes)) {
    message_box("保存失败，无法写入文件：" + path->toStdString(), {}, MessageButtons::Ok,
                MessageIcon::Exclamation);
    return std::nullopt;
  }
  return path;
}

// Clearing takes no gate and goes straight to the list, which forgets the store's copy too.
void BuyerListActions::clear_buyer_list() { list_.clear(); }

}  // namespace qv::buyers
