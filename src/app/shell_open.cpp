// The hand-over of files opened from the desktop to the running program.
#include "app/shell_open.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

namespace qel {
namespace {

constexpr qint64 kMaxMessage = 65536;  // a file name, not a document
constexpr char kTaken = '1';

}  // namespace

ShellOpenServer::ShellOpenServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &ShellOpenServer::OnConnection);
}

bool ShellOpenServer::Listen(const QString& name) {
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500))
            return false;  // another program answers
    }
    // Nobody answers: a socket left by a program that did not end normally can go.
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void ShellOpenServer::OnConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            if (guard->bytesAvailable() > kMaxMessage) {
                guard->abort();
                return;
            }
            if (!guard->canReadLine())
                return;
            QByteArray line = guard->readLine(kMaxMessage);
            line.chop(1);  // the line feed
            guard->write(&kTaken, 1);
            guard->flush();
            guard->disconnectFromServer();
            const QString fileName = QString::fromUtf8(line);
            if (!fileName.isEmpty())
                emit FileRequested(fileName);
        });
    }
}

QString ShellOpenName(const std::string& profilePath) {
    const QString absolute = QFileInfo(QString::fromStdString(profilePath)).absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("qel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool HandToRunningProgram(const QString& name, const std::string& fileName, int timeoutMs) {
    const QString absolute = QFileInfo(QString::fromStdString(fileName)).absoluteFilePath();
    QByteArray message = absolute.toUtf8();
    if (message.contains('\n') || message.size() >= kMaxMessage)
        return false;  // such a name is opened by this program itself
    message.append('\n');
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kTaken;
}

}  // namespace qel
