// The hand-over import's outside half: another program writes a list of picture paths into a
// file that the settings store names, then tells a running Albarix through a per-user local
// socket that the file has changed. The list is read once and the file deleted.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace handover {

// The machine hive's key and value that name the hand-over file, relative to the folder
// kDepotFolder under the user's application-data folder.
inline constexpr const char* kDepotKey = "Software\\Corvantis\\Albarix";
inline constexpr const char* kDepotValue = "shlDepotfile";
inline constexpr const char* kDepotFolder = "Corvantis";
// What a client sends, followed by a line end, to start an import.
inline constexpr const char* kDepotMessage = "WM_DEPOT_FILE_HAS_CHANGED";
// The socket's name inside $XDG_RUNTIME_DIR.
inline constexpr const char* kSocketName = "albarix-handover";
// A hand-over file larger than this is not read (a list of paths is a few kilobytes).
inline constexpr std::size_t kMaxDepotFileBytes = 16 * 1024 * 1024;

// The hand-over file's full path when the settings name one, the name is relative and stays
// inside the folder (no "..", not absolute), and the file exists; false otherwise.
bool GetDepotFile(std::string& path);

// The lines of a hand-over file's text: UTF-8 with or without a byte-order mark, CR removed,
// blank lines skipped.
std::vector<std::string> DepotLines(std::string_view text);

// Reads the hand-over file into `paths` and deletes it. False when there is none; a file that
// cannot be read is logged and left in place (its list is not lost), and the result is false.
bool TakeDepotFile(std::vector<std::string>& paths);

// The socket's full path; empty without $XDG_RUNTIME_DIR.
std::string SocketPath();

// Listens on the per-user socket (only the user's own processes may connect; a peer of
// another user is dropped) and calls OnDepotChanged on the main thread once for every read
// that brings lines exactly kDepotMessage. Another instance already listening keeps its
// socket. No local program can wear it out: at most MaxConnections connections stay open (a
// new one closes the oldest), one that sends nothing for IdleMs is closed, and a socket that
// the system closed (descriptors ran out) is made again once it can be.
class DepotListener : public QObject {
public:
    explicit DepotListener(QObject* parent = nullptr);
    ~DepotListener() override;

    // False (and logged) when there is no runtime folder or the socket cannot be made.
    bool Listen(const std::string& path = SocketPath());
    bool Listening() const;

    std::function<void()> OnDepotChanged;
    // Limits; tests lower them.
    int MaxConnections = 8;
    int IdleMs = 5000;
    int CheckMs = 1000; // how often idle connections and the socket are looked at

private:
    void Accept();
    void ReadFrom(QLocalSocket* socket);
    // Closes idle connections; makes the socket again when the system closed it.
    void Check();
    bool MakeServer();

    QLocalServer* FServer = nullptr;
    std::string FPath; // where Listen made the socket; empty when it did not
    bool FRelistenLogged = false;
    QTimer* FCheck = nullptr;
    struct Connection {
        QPointer<QLocalSocket> socket;
        qint64 lastActive = 0; // FClock's milliseconds
    };
    std::deque<Connection> FConnections; // oldest first
    QElapsedTimer FClock;
};

} // namespace handover
