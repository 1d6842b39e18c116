#include "buyers/buyer_list_actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <algorithm>

#include "buyers/buyer_file.h"
#include "buyers/buyer_list_model.h"
#include "buyers/buyer_list_view.h"
#include "buyers/list_keeper.h"
#include "core/message_box.h"
#include "core/work_gate.h"

namespace qv::buyers {
namespace {

// The largest maximum that the progress bar takes; the total label shows the true count. An
// empty list gives 1, since a maximum of 0 would turn the bar into a busy indicator.
constexpr int kProgressLimit = 32767;

bool refuse_because_busy(WorkGate::Work running) {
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
  return file.write(bytes.data(), size) == size && file.commit();
}

}  // namespace

BuyerListActions::BuyerListActions(BuyerListModel& model, BuyerListView& view, WorkGate& gate,
                                   QObject* parent)
    : QObject(parent), model_(model), view_(view), gate_(gate) {}

BuyerListActions::~BuyerListActions() {
  if (reader_.joinable()) reader_.join();
}

void BuyerListActions::import_buyer_list() {
  if (refuse_because_busy(gate_.try_begin(WorkGate::Work::Import))) return;
  std::optional<QString> path =
      view_.choose_file_to_open(QCoreApplication::applicationDirPath() + QStringLiteral("/.txt"));
  if (!path) {
    gate_.end();
    return;
  }
  if (reader_.joinable()) reader_.join();
  // The file is read and parsed off the UI thread; the rows reach the model in one step. A
  // refused file leaves the list as it was.
  reader_ = std::thread([this, file = path->toStdString()] {
    ReadBuyerFile read = read_buyer_file(file);
    if (!read.refusal.empty()) {
      QMetaObject::invokeMethod(
          this,
          [this, refusal = std::move(read.refusal)] {
            end_import();
            message_box(refusal, {}, MessageButtons::Ok, MessageIcon::Exclamation);
          },
          Qt::QueuedConnection);
      return;
    }
    // With a keeper the rows are shown while they are kept: the model gets a copy of its own.
    BuyerRows shown = keeper_ ? read.rows : std::move(read.rows);
    QMetaObject::invokeMethod(
        this, [this, rows = std::move(shown)]() mutable { show_rows(std::move(rows)); },
        Qt::QueuedConnection);
    if (keeper_) keeper_->keep_list(read.rows);
    QMetaObject::invokeMethod(this, &BuyerListActions::end_import, Qt::QueuedConnection);
  });
}

void BuyerListActions::show_rows(BuyerRows rows) {
  int count = static_cast<int>(rows.size());
  model_.replace_rows(std::move(rows));
  view_.show_total(count);
  view_.set_progress_maximum(std::clamp(count, 1, kProgressLimit));
}

void BuyerListActions::end_import() {
  gate_.end();
  emit import_finished();
}

void BuyerListActions::export_buyer_list(bool handled) {
  int count = 0;
  const std::string text = export_buyer_text(model_.rows(), handled, count);
  if (const std::optional<QString> path = save_to_chosen_file(text)) {
    message_box("保存成功到：" + path->toStdString() + ",共计：" + std::to_string(count), "成功");
  }
}

void BuyerListActions::export_failure_reasons() {
  int count = 0;
  const std::string csv = failure_reasons_csv(model_.rows(), model_.failure_notes(), count);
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

void BuyerListActions::clear_buyer_list() {
  model_.clear();
  if (keeper_) keeper_->forget_list();
}

}  // namespace qv::buyers
