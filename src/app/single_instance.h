#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace qv {

// One program per store: the first start holds the lock file quorvane.lock in the store's folder
// and listens on a local socket that only the user reaches; a later start finds the lock held,
// asks the first to show its window and ends without opening the store. Of two starts at once,
// the lock lets exactly one through.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(const QString& store_folder, QObject* parent = nullptr);

  // True when no other program holds the store: this one then answers later starts.
  bool first() const { return first_; }
  // For a later start: asks the first to show its window; false when it did not answer in time.
  bool ask_first_to_show();

 signals:
  // A later start of the same user asked for the window.
  void show_requested();

 private:
  void answer_connections();

  QLockFile lock_;
  QString name_;
  QLocalServer server_;
  bool first_ = false;
};

}  // namespace qv
