#include "buyers/buyer_list_actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSaveFile>
#include <algorithm>

#include "buyers/buyer_file.h"
#include "buyers/buyer_list.h"
#include "buyers/buyer_list_view.h"
#include "core/message_box.h"
#include "core/ui_thread.h"
#include "core/work_gate.h"

namespace qv::buyers {
namespace {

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

BuyerListActions::BuyerListActions(BuyerList& list, BuyerListView& view, WorkGate& gate,
                                   QObject* parent)
    : QObject(parent), list_(list), view_(view), gate_(gate) {}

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
  // The file is read, parsed and kept off the UI thread; the list takes the rows in one step. A
  // refused file leaves the list as it was.
  QPointer<BuyerListActions> self(this);
  reader_ = std::thread([this, self, file = path->toStdString()] {
    ReadBuyerFile read = read_buyer_file(file);
    if (read.refusal.empty()) list_.replace(std::move(read.rows));
    post_to_ui([self, refusal = std::move(read.refusal)] {
      if (!self) return;
      self->end_import();
      if (!refusal.empty()) message_box(refusal, {}, MessageButtons::Ok, MessageIcon::Exclamation);
    });
  });
}

void BuyerListActions::end_import() {
  gate_.end();
  emit import_finished();
}

void BuyerListActions::export_buyer_list(bool handled) {
  int count = 0;
  const std::string text = list_.read([&](const BuyerRows& rows, const FailureNotes&) {
    return export_buyer_text(rows, handled, count);
  });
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

void BuyerListActions::clear_buyer_list() { list_.clear(); }

}  // namespace qv::buyers
