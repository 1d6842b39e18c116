#include "shop/qt_keyring.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace qv::shop {
namespace {

const QString kService = QStringLiteral("Quorvane");
const QString kEntry = QStringLiteral("marketplace-login");
// A keyring may ask the seller to unlock it first; a read not answered by then counts as none.
constexpr std::chrono::seconds kReadLimit{30};

// A job has no parent and deletes itself once answered: the keyring's backend calls back into it
// whenever the answer comes, even after the keyring object is gone (its connections go with it).
template <typename Job>
Job* new_job() {
  auto* job = new Job(kService);
  job->setKey(kEntry);
  job->setInsecureFallback(false);
  return job;
}

}  // namespace

QtKeyring::QtKeyring(QObject* parent) : QObject(parent) {}

void QtKeyring::read(ReadDone done) {
  // Whichever comes first, the answer or the time limit, calls `done`.
  auto answer = std::make_shared<ReadDone>(std::move(done));
  auto reply = [answer](Answer kind, const std::string& secret) {
    if (!*answer) return;
    ReadDone once = std::move(*answer);
    *answer = nullptr;
    once(kind, secret);
  };
  auto* job = new_job<QKeychain::ReadPasswordJob>();
  connect(job, &QKeychain::Job::finished, this, [job, reply] {
    switch (job->error()) {
      case QKeychain::NoError:
        reply(Answer::Found, job->binaryData().toStdString());
        break;
      case QKeychain::EntryNotFound:
        reply(Answer::Missing, {});
        break;
      default:
        reply(Answer::Unavailable, {});
    }
  });
  QTimer::singleShot(kReadLimit, this, [reply] { reply(Answer::Unavailable, {}); });
  job->start();
}

void QtKeyring::write(const std::string& secret) {
  auto* job = new_job<QKeychain::WritePasswordJob>();
  job->setBinaryData(QByteArray::fromStdString(secret));
  start_counted(job);
}

void QtKeyring::remove() { start_counted(new_job<QKeychain::DeletePasswordJob>()); }

void QtKeyring::start_counted(QKeychain::Job* job) {
  ++pending_;
  connect(job, &QKeychain::Job::finished, this, [this] {
    if (--pending_ == 0) emit pending_ended();
  });
  job->start();
}

void QtKeyring::finish(std::chrono::milliseconds limit) {
  if (pending_ == 0) return;
  QEventLoop loop;
  connect(this, &QtKeyring::pending_ended, &loop, &QEventLoop::quit);
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace qv::shop
