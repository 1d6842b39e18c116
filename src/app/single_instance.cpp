#include "app/single_instance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

namespace qv {
namespace {

// How long a later start tries to reach the first, which may still be starting.
constexpr int kAnswerWithinMs = 10000;

// The socket's name, one per user and store: in the user's runtime folder (0700) where there is
// one, otherwise in the system's temporary folder, named with the user's ID.
QString server_name(const QString& store_folder) {
  const QByteArray store = QCryptographicHash::hash(QDir(store_folder).canonicalPath().toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.startsWith(QLatin1Char('/'))) {
    return runtime + QStringLiteral("/quorvane-") + QString::fromLatin1(store);
  }
  return QStringLiteral("quorvane-%1-%2").arg(getuid()).arg(QString::fromLatin1(store));
}

// Whether the peer of the connected local socket runs as this user.
bool same_user(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                    &size) == 0 &&
         peer.uid == getuid();
}

}  // namespace

SingleInstance::SingleInstance(const QString& store_folder, QObject* parent)
    : QObject(parent),
      lock_(store_folder + QStringLiteral("/quorvane.lock")),
      name_(server_name(store_folder)) {
  // Held until this program ends; a lock left by a program that is gone is taken over.
  lock_.setStaleLockTime(0);
  const bool locked = lock_.tryLock(0);
  // A folder where no lock can be made has no store to guard either.
  first_ = locked || lock_.error() != QLockFile::LockFailedError;
  if (!first_) return;
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  // Only the lock's holder gets here: a socket of that name is left over from a crash.
  QLocalServer::removeServer(name_);
  if (server_.listen(name_)) answer_connections();
}

void SingleInstance::answer_connections() {
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      const bool ours = same_user(*socket);
      socket->disconnectFromServer();
      socket->deleteLater();
      if (ours) emit show_requested();
    }
  });
}

bool SingleInstance::ask_first_to_show() {
  const QDeadlineTimer deadline(kAnswerWithinMs);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
      socket.disconnectFromServer();
      return true;
    }
    QThread::msleep(50);
  }
  return false;
}

}  // namespace qv
