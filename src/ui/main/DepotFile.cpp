/*
 * Receives lists of paths handed over by another process, through a file and a notifying socket.
 * GetDepotFile finds the file from a registry value, and TakeDepotFile reads it, deletes it and
 * splits it with DepotLines. DepotListener owns the socket: Accept admits connections of the same
 * user, ReadFrom turns their lines into OnDepotChanged, and a timer runs Check to drop idle
 * connections and restore a closed server. A non-empty FPath means that the listener still wants
 * the socket.
 */
#include "DepotFile.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

#include "File.h"
#include "Registry.h"
#include "U_Log.h"
#include "U_UniFile.h"
#include "XdgFolders.h"

namespace handover {

namespace {

// One line of the protocol is a short word: a client sending more is not one of ours.
constexpr qint64 kMaxLine = 256;

// A name that stays inside the hand-over folder: relative, without a ".." part. The import
// deletes what it reads, so the settings must never steer it onto another file.
bool SafeName(const std::string& name)
{
    // Besides absolute paths this refuses a drive prefix such as "C:".
    if (name.empty() || name.front() == '/' || name.front() == '\\'
        || (name.size() > 1 && name[1] == ':'))
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        // Only a whole part equal to ".." is refused: "a/../b" fails at its second part, while
        // "a..b" passes. After a closing separator the last part is empty, and start equal to the
        // size is still a valid position for compare.
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The peer runs as this user (the socket's mode keeps others out; this holds when the folder
// or the mode do not).
bool SameUser(const QLocalSocket& socket)
{
    struct ucred cred { };
    socklen_t length = sizeof(cred);
    const int fd = static_cast<int>(socket.socketDescriptor());
    // The kernel supplies the peer's user id, so the sender cannot choose it. A closed socket has
    // descriptor -1 and counts as another user.
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0
        && cred.uid == ::getuid();
}

// A socket that answers belongs to a running instance: it keeps receiving.
bool Answers(const std::string& path)
{
    QLocalSocket probe;
    probe.connectToServer(QString::fromStdString(path));
    // Blocks the caller for up to 200 ms when nothing answers at once.
    return probe.waitForConnected(200);
}

} // namespace

bool GetDepotFile(std::string& path)
{
    platform::Registry registry(platform::RegRoot::HKLM);
    if (!registry.OpenKeyReadOnly(kDepotKey))
        return false;
    std::optional<std::string> name;
    // A value that cannot be read counts as no hand-over; path is written only on success.
    try {
        name = registry.ReadString(kDepotValue);
    } catch (const platform::RegistryError&) {
        return false;
    }
    if (!name || name->empty())
        return false;
    if (!SafeName(*name)) {
        GlobalAddLogFmt(LK_WARNING,
            "The hand-over file name \"%s\" leaves its folder and is not used", { *name });
        return false;
    }
    std::string relative = *name;
    // SafeName treats both separators alike, so this exchange cannot create a ".." part it has not
    // seen: "sub\list.txt" becomes "sub/list.txt".
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string full = platform::AppDataFolder() + "/" + kDepotFolder + "/" + relative;
    if (!UniFileExists(full))
        return false;
    path = full;
    return true;
}

std::vector<std::string> DepotLines(std::string_view text)
{
    // A UTF-8 byte order mark would otherwise become part of the first path.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        // Blank lines are dropped but others keep their spaces: "a\r\n\n b" gives "a" and " b". A
        // last line without a line feed counts too.
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(std::move(line));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool TakeDepotFile(std::vector<std::string>& paths)
{
    std::string path;
    if (!GetDepotFile(path))
        return false;
    std::string text;
    // Read before deleting, so a file that cannot be read stays in place and paths keeps its
    // former content.
    if (const platform::FileResult read = platform::ReadRegularFile(path, text, kMaxDepotFileBytes);
        !read) {
        GlobalAddLog(LK_ERROR, read.message);
        return false;
    }
    // A failed deletion is only logged, because the list has already been read and should still be
    // delivered.
    if (!UniDeleteFile(path))
        GlobalAddLogFmt(LK_WARNING, "The hand-over file \"%s\" could not be deleted", { path });
    // Replaces the caller's list; it may be empty although the result is true, when the file holds
    // only blank lines.
    paths = DepotLines(text);
    return true;
}

std::string SocketPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty result tells Listen that there is nowhere to put the socket.
    if (runtime == nullptr || *runtime == '\0')
        return {};
    return std::string(runtime) + "/" + kSocketName;
}

DepotListener::DepotListener(QObject* parent)
    : QObject(parent)
{
    FClock.start();
}

DepotListener::~DepotListener() = default;

bool DepotListener::Listen(const std::string& path)
{
    if (path.empty()) {
        GlobalAddLog(LK_WARNING, "No runtime folder: hand-over messages are not received");
        return false;
    }
    // Must come before MakeServer, which removes whatever socket file is at the path and would cut
    // off a running instance.
    if (Answers(path)) {
        GlobalAddLog(LK_INFO, "Another instance receives the hand-over messages");
        return false;
    }
    FPath = path;
    if (!MakeServer()) {
        GlobalAddLogFmt(LK_WARNING, "The hand-over socket \"%s\" cannot be made: %s",
            { path, FServer->errorString().toStdString() });
        delete FServer;
        FServer = nullptr;
        // With no path, Check does not try to make the server again.
        FPath.clear();
        return false;
    }
    // The timer is made once and restarted when Listen is called again.
    if (FCheck == nullptr) {
        FCheck = new QTimer(this);
        connect(FCheck, &QTimer::timeout, this, [this] { Check(); });
    }
    FCheck->start(CheckMs);
    return true;
}

bool DepotListener::MakeServer()
{
    const QString name = QString::fromStdString(FPath);
    // A socket file left by a process that ended abruptly would make listen fail.
    QLocalServer::removeServer(name);
    delete FServer;
    FServer = new QLocalServer(this);
    // Takes effect only when set before listen, which creates the socket file.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(name))
        return false;
    // When listen fails, FServer is kept so that the caller can still read its error text.
    connect(FServer, &QLocalServer::newConnection, this, [this] { Accept(); });
    return true;
}

bool DepotListener::Listening() const
{
    return FServer != nullptr && FServer->isListening();
}

void DepotListener::Accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied here.
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        if (!SameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The newest connection is the likeliest to be a sender at work: the oldest goes.
        while (!FConnections.empty() && static_cast<int>(FConnections.size()) >= MaxConnections) {
            if (QLocalSocket* oldest = FConnections.front().socket)
                oldest->abort();
            FConnections.pop_front();
        }
        FConnections.push_back({ socket, FClock.elapsed() });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        // The socket is its own context and frees itself once the connection ends, whichever side
        // ended it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Data that came before readyRead was connected may raise no further signal, so it is read
        // now.
        if (socket->bytesAvailable() > 0)
            ReadFrom(socket);
    }
}

void DepotListener::ReadFrom(QLocalSocket* socket)
{
    for (Connection& c : FConnections)
        if (c.socket == socket)
            c.lastActive = FClock.elapsed();
    // Lines that arrive together are one notification.
    bool changed = false;
    while (socket->canReadLine()) {
        // One byte beyond the limit leaves room for the line feed: 256 bytes of text still fit,
        // and a longer line comes back without its ending.
        QByteArray line = socket->readLine(kMaxLine + 1);
        if (!line.endsWith('\n')) {
            socket->abort();
            return;
        }
        // Trimming drops the line ending, so "\r\n" works as well as "\n".
        changed = changed || line.trimmed() == kDepotMessage;
    }
    // What remains is an unfinished line; over 256 bytes it can no longer become a valid message,
    // so it is not left to grow.
    if (socket->bytesAvailable() > kMaxLine)
        socket->abort();
    if (changed && OnDepotChanged)
        OnDepotChanged();
}

void DepotListener::Check()
{
    const qint64 now = FClock.elapsed();
    for (auto it = FConnections.begin(); it != FConnections.end();) {
        if (it->socket && now - it->lastActive < IdleMs) {
            ++it;
            continue;
        }
        // Aborting leads only to the socket's deferred deletion, which does not touch
        // FConnections, so the iterator stays valid.
        if (it->socket)
            it->socket->abort();
        it = FConnections.erase(it);
    }
    // The server closes its socket (and removes its file) when accepting fails, as it does
    // when the process has no descriptor left: it is made again as soon as it can be.
    if (FPath.empty() || Listening())
        return;
    if (Answers(FPath)) {
        GlobalAddLog(LK_INFO, "Another instance receives the hand-over messages");
        // The path now belongs to the other instance; clearing it stops later attempts, while idle
        // connections are still dropped.
        FPath.clear();
    } else if (MakeServer()) {
        GlobalAddLog(LK_INFO, "The hand-over socket was made again");
        // Lets the next outage be logged again.
        FRelistenLogged = false;
    } else if (!std::exchange(FRelistenLogged, true)) {
        // Logged once per outage, although every timer tick tries again.
        GlobalAddLogFmt(LK_WARNING,
            "The hand-over socket \"%s\" closed and cannot be made again yet: %s",
            { FPath, FServer->errorString().toStdString() });
    }
}

} // namespace handover
