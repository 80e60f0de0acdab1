/*
 * Lets windows exchange messages within a process and between processes. Each window enters a
 * table of its process and, where possible, publishes a socket and a JSON description in the
 * runtime folder; listing windows reads those descriptions. A message to a local window goes
 * straight to its handler or the event loop, while one to another process travels as a single
 * fixed-size frame over a new connection, which the receiver decodes and dispatches. The table has
 * no lock, so windows must be made, used and destroyed on one thread.
 */
#include "platform/WindowMessages.h"

#include "platform/RuntimeFolder.h"
#include "platform/StoreFile.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QPointer>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Registered names take numbers from here on, as the desktop system's did.
constexpr quint32 FirstRegisteredMessage = 0xC000;
constexpr quint32 LastRegisteredMessage = 0xFFFF;
constexpr int HandlesPerProcess = 1024;

// One message on the wire: magic, kind, message, wParam, lParam; a sent one is answered with the result.
constexpr quint32 FrameMagic = 0x4B56574D;
// 25 bytes, the sum of the fields EncodeFrame writes; ReadFrame waits for exactly this many, so
// the three must change together.
constexpr qint64 FrameSize = 4 + 1 + 4 + 8 + 8;
enum TFrameKind : quint8 { fkSend = 1, fkPost = 2 };
constexpr int ConnectTimeoutMs = 2000;

// Holds plain pointers without owning them; the window's constructor adds its entry and its
// destructor removes it.
QHash<TWindowHandle, TMessageWindow*>& LocalWindows()
{
    static QHash<TWindowHandle, TMessageWindow*> windows;
    return windows;
}

QString SocketPath(TWindowHandle window)
{
    const QString folder = KelvaneRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + "wnd-" + QString::number(window);
}

QString InfoPath(TWindowHandle window)
{
    const QString socket = SocketPath(window);
    return socket.isEmpty() ? QString() : socket + ".info";
}

bool ProcessAlive(qint64 pid)
{
    // Signal 0 tests for existence without sending anything, and EPERM means the process exists
    // under another user. Zero and negative ids would address process groups, and 0 is also what a
    // description without a pid yields.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Only processes of this user may talk to our windows, and we only to theirs.
bool PeerIsSameUser(qintptr descriptor)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
}

// An add-in library carries its own copy of this layer, with its own count: a handle whose socket
// already exists belongs to another copy in this process (or to a dead process of the same id), and is
// left alone.
TWindowHandle NewHandle()
{
    static int next = 0;
    const TWindowHandle base = TWindowHandle(QCoreApplication::applicationPid()) * HandlesPerProcess;
    for (int tries = 0; tries < HandlesPerProcess; ++tries) {
        // The number runs from 1 to 1023 and then starts again at 1, so handles stay inside the
        // process's own block: process id 1000 gives 1024001 to 1025023.
        next = next % (HandlesPerProcess - 1) + 1;
        const TWindowHandle handle = base + TWindowHandle(next);
        // The broadcast value 65535 is 63 * 1024 + 1023, so process id 63 could otherwise be given
        // it.
        if (handle != HWND_BROADCAST && !LocalWindows().contains(handle) &&
            !QFile::exists(SocketPath(handle)))
            return handle;
    }
    return 0;
}

QByteArray EncodeFrame(TFrameKind kind, quint32 message, qint64 wParam, qint64 lParam)
{
    QByteArray frame;
    // Both ends rely on QDataStream's default big-endian order, so a change of byte order here
    // must be made in ReadFrame too.
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << FrameMagic << quint8(kind) << message << wParam << lParam;
    return frame;
}

// Connects to another process's window; nullptr when it cannot be reached or is not ours.
std::unique_ptr<QLocalSocket> ConnectTo(TWindowHandle window)
{
    const QString path = SocketPath(window);
    if (path.isEmpty() || !QFile::exists(path))
        return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(ConnectTimeoutMs) || !PeerIsSameUser(socket->socketDescriptor()))
        return nullptr;
    return socket;
}

bool WriteAll(QLocalSocket& socket, const QByteArray& data)
{
    if (socket.write(data) != data.size())
        return false;
    // write() only fills a buffer, and callers may drop the socket right afterwards, so the bytes
    // are pushed out here. The time limit applies to each wait, not to the whole loop.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(ConnectTimeoutMs))
            return false;
    return true;
}

qint64 SendToProcess(TWindowHandle window, quint32 message, qint64 wParam, qint64 lParam, int timeoutMs,
                     bool& delivered)
{
    auto socket = ConnectTo(window);
    if (!socket || !WriteAll(*socket, EncodeFrame(fkSend, message, wParam, lParam)))
        return 0;
    // The time starts after connecting and writing, so the whole call can last longer than
    // timeoutMs. With a negative value the remaining time is -1, which waits without limit until
    // the reply comes or the connection closes.
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    while (socket->bytesAvailable() < qint64(sizeof(qint64)))
        if (!socket->waitForReadyRead(int(deadline.remainingTime())))
            return 0;
    qint64 result = 0;
    QDataStream in(socket.get());
    in >> result;
    // Set only once all eight bytes of the reply are in, which sets a handler's answer of 0 apart
    // from the failures above.
    delivered = true;
    return result;
}

bool ReadInfo(const QString& path, TWindowInfo& info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    // Handles are stored as text because a JSON number read as a double is exact only up to 2^53.
    // Missing or malformed text gives 0, and the description is then rejected.
    info.Handle = json.value("handle").toString().toULongLong();
    info.ClassName = json.value("class").toString();
    info.Text = json.value("text").toString();
    info.Owner = json.value("owner").toString().toULongLong();
    info.ProcessId = json.value("pid").toInteger();
    return info.Handle != 0;
}

QList<TWindowHandle> AllWindows()
{
    QList<TWindowHandle> handles;
    for (const TWindowInfo& info : EnumWindows())
        handles << info.Handle;
    return handles;
}

} // namespace

quint32 RegisterWindowMessage(const QString& name)
{
    if (name.isEmpty())
        return 0;
    const QString folder = KelvaneRuntimeFolder();
    if (folder.isEmpty())
        return 0;
    static QHash<QString, quint32> known;
    // The folder is part of the key, so numbers remembered for one runtime folder are not used for
    // another.
    const QString key = folder + '\n' + name.toLower();
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;

    // The table: one "number name" line per registered name, shared by every process of the user.
    quint32 number = 0;
    StoreFile::Update(folder + "messages", [&](QByteArray& contents) {
        // Starts one below the range, so the first name in an empty table gets 0xC000. Later names
        // get the highest number found plus one; gaps are not filled.
        quint32 last = FirstRegisteredMessage - 1;
        for (const QByteArray& line : contents.split('\n')) {
            const int blank = line.indexOf(' ');
            if (blank <= 0)
                continue;
            const quint32 lineNumber = line.left(blank).toUInt();
            last = std::max(last, lineNumber);
            if (QString::fromUtf8(line.mid(blank + 1)).compare(name, Qt::CaseInsensitive) == 0) {
                number = lineNumber;
                return false;
            }
        }
        if (last >= LastRegisteredMessage)
            return false;
        number = last + 1;
        contents += QByteArray::number(number) + ' ' + name.toUtf8() + '\n';
        return true;
    });
    if (number != 0)
        known.insert(key, number);
    return number;
}

QList<TWindowInfo> EnumWindows()
{
    // Handles grow with the process id and the window's number within it; the map keeps that order.
    QMap<TWindowHandle, TWindowInfo> windows;
    const QString folder = KelvaneRuntimeFolder();
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList({"wnd-*.info"}, QDir::Files)) {
            TWindowInfo info;
            if (!ReadInfo(dir.filePath(file), info))
                continue;
            if (ProcessAlive(info.ProcessId)) {
                windows.insert(info.Handle, info);
            } else {
                // Both files go together: NewHandle treats an existing socket file as a handle in
                // use.
                QFile::remove(dir.filePath(file));
                QFile::remove(SocketPath(info.Handle));
            }
        }
    }
    for (TMessageWindow* window : LocalWindows()) {
        // The local table has the last word over the files, so unpublished windows are listed too,
        // with their current text.
        TWindowInfo& info = windows[window->Handle()];
        info = {window->Handle(), window->ClassName(), window->Text(), window->Owner(),
                QCoreApplication::applicationPid()};
    }
    return windows.values();
}

bool IsWindow(TWindowHandle window)
{
    if (LocalWindows().contains(window))
        return true;
    TWindowInfo info;
    return ReadInfo(InfoPath(window), info) && ProcessAlive(info.ProcessId);
}

TMessageWindow::TMessageWindow(const QString& className, const QString& text, TWindowHandle owner,
                               QObject* parent)
    : QObject(parent), WindowHandle(NewHandle()), Class(className), WindowText(text), OwnerHandle(owner)
{
    // Entered before publishing, so the window works within the process even when no socket can be
    // opened.
    LocalWindows().insert(WindowHandle, this);
    Publish();
}

TMessageWindow::~TMessageWindow()
{
    LocalWindows().remove(WindowHandle);
    if (Server) {
        // Closing the server removes its socket file; the description is this class's own file and
        // has to be deleted separately.
        Server->close();
        QFile::remove(InfoPath(WindowHandle));
    }
}

bool TMessageWindow::IsPublished() const
{
    return Server && Server->isListening();
}

void TMessageWindow::Publish()
{
    const QString path = SocketPath(WindowHandle);
    if (path.isEmpty())
        return;
    // A file of that name is left over from a dead process that had our process id.
    QLocalServer::removeServer(path);
    Server = new QLocalServer(this);
    // Must come before listen(), which creates the socket file with these access rights.
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(Server, &QLocalServer::newConnection, this, &TMessageWindow::TakeConnection);
    if (!Server->listen(path)) {
        delete Server;
        // A null Server marks a window known only inside this process; IsPublished, WriteInfo and
        // the destructor test for it.
        Server = nullptr;
        return;
    }
    // Written last, so that others find the description only when the socket is already listening.
    WriteInfo();
}

void TMessageWindow::WriteInfo()
{
    if (!Server)
        return;
    QJsonObject json;
    json["handle"] = QString::number(WindowHandle);
    json["class"] = Class;
    json["text"] = WindowText;
    json["owner"] = QString::number(OwnerHandle);
    json["pid"] = QCoreApplication::applicationPid();
    // QSaveFile replaces the old file in one step on commit, so a reader in another process does
    // not meet a half-written description.
    QSaveFile file(InfoPath(WindowHandle));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(json).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

void TMessageWindow::SetText(const QString& text)
{
    WindowText = text;
    WriteInfo();
}

qint64 TMessageWindow::Dispatch(quint32 message, qint64 wParam, qint64 lParam)
{
    return Proc ? Proc(message, wParam, lParam) : 0;
}

TMessageWindow* TMessageWindow::Find(TWindowHandle window)
{
    return LocalWindows().value(window, nullptr);
}

void TMessageWindow::TakeConnection()
{
    while (QLocalSocket* socket = Server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrame(socket); });
        // The frame may have arrived before readyRead was connected, and no further signal would
        // announce it.
        if (socket->bytesAvailable() > 0)
            ReadFrame(socket);
    }
}

void TMessageWindow::ReadFrame(QLocalSocket* socket)
{
    // A frame can arrive in pieces; the bytes stay buffered and the next readyRead tries again.
    if (socket->bytesAvailable() < FrameSize)
        return;
    QDataStream in(socket->read(FrameSize));
    quint32 magic = 0, message = 0;
    quint8 kind = 0;
    qint64 wParam = 0, lParam = 0;
    in >> magic >> kind >> message >> wParam >> lParam;
    // One message per connection: whatever else arrives on it is not ours to read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (magic != FrameMagic || (kind != fkSend && kind != fkPost)) {
        socket->abort();
        return;
    }
    if (kind == fkPost) {
        socket->disconnectFromServer();
        // Posting to the window's own handle queues the message locally, so the handler runs later
        // from the event loop and not inside this socket callback.
        PostMessage(WindowHandle, message, wParam, lParam);
        return;
    }
    // The handler may open a modal window, so anything may have happened when it returns.
    QPointer<QLocalSocket> guard(socket);
    const qint64 result = Dispatch(message, wParam, lParam);
    // The sender may have given up waiting, or the socket may have been deleted along with the
    // window; either way nobody is left to answer.
    if (!guard || guard->state() != QLocalSocket::ConnectedState)
        return;
    QByteArray reply;
    QDataStream out(&reply, QIODevice::WriteOnly);
    out << result;
    guard->write(reply);
    // Closes only after the pending reply has been written.
    guard->disconnectFromServer();
}

qint64 SendMessage(TWindowHandle window, quint32 message, qint64 wParam, qint64 lParam, int timeoutMs,
                   bool* delivered)
{
    bool done = false;
    qint64 result = 0;
    if (window == HWND_BROADCAST) {
        // Works on a list of handles taken beforehand, so handlers may open or close windows
        // meanwhile. Each target gets the full timeout: three silent windows at 1000 ms take at
        // least three seconds.
        for (TWindowHandle target : AllWindows())
            SendMessage(target, message, wParam, lParam, timeoutMs);
        done = true;
    } else if (TMessageWindow* local = TMessageWindow::Find(window)) {
        // A direct call on the caller's stack, to which timeoutMs does not apply.
        result = local->Dispatch(message, wParam, lParam);
        done = true;
    } else if (window != 0) {
        result = SendToProcess(window, message, wParam, lParam, timeoutMs, done);
    }
    if (delivered)
        *delivered = done;
    return result;
}

bool PostMessage(TWindowHandle window, quint32 message, qint64 wParam, qint64 lParam)
{
    if (window == HWND_BROADCAST) {
        for (TWindowHandle target : AllWindows())
            PostMessage(target, message, wParam, lParam);
        return true;
    }
    if (TMessageWindow* local = TMessageWindow::Find(window)) {
        // With the window as context object, Qt drops the queued call if the window is destroyed
        // first, so the captured pointer is not used after that.
        QMetaObject::invokeMethod(
            local, [local, message, wParam, lParam] { local->Dispatch(message, wParam, lParam); },
            Qt::QueuedConnection);
        return true;
    }
    if (window == 0)
        return false;
    auto socket = ConnectTo(window);
    if (!socket || !WriteAll(*socket, EncodeFrame(fkPost, message, wParam, lParam)))
        return false;
    socket->disconnectFromServer();
    // True means that the frame was written out, not that the handler has run.
    return true;
}

bool SendNotifyMessage(TWindowHandle window, quint32 message, qint64 wParam, qint64 lParam)
{
    // HWND_BROADCAST is not in the table, so a broadcast falls through to PostMessage and is
    // queued even for windows of this process.
    if (TMessageWindow* local = TMessageWindow::Find(window)) {
        local->Dispatch(message, wParam, lParam);
        return true;
    }
    return PostMessage(window, message, wParam, lParam);
}
