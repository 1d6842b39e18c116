#pragma once

#include <QObject>

#include "shop/keyring.h"

namespace QKeychain {
class Job;
}

namespace qv::shop {

// The desktop's keyring through QtKeychain (the Secret Service, KWallet): one entry of the
// service "Quorvane". Never falls back to a file of its own.
class QtKeyring : public QObject, public Keyring {
  Q_OBJECT

 public:
  explicit QtKeyring(QObject* parent = nullptr);

  void read(ReadDone done) override;
  void write(const std::string& secret) override;
  void remove() override;
  void finish(std::chrono::milliseconds limit) override;

 signals:
  void pending_ended();

 private:
  // Starts a write or removal and counts it until it is answered.
  void start_counted(QKeychain::Job* job);

  int pending_ = 0;  // writes and removals not yet answered
};

}  // namespace qv::shop
