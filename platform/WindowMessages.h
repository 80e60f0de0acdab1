#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

// Windows that other processes of the user can find and send messages to. A window is a receiver with a
// handle (a number, published as decimal text), a class name, a text and maybe an owner window; all are
// top-level windows (there are no child windows here). Its handler answers each message with a result. Within
// the process a sent message calls the handler at once and a posted one goes through the Qt event loop;
// between processes each window listens on a local socket in the runtime folder (owner-only) and takes
// connections only from processes of the same user.
using TWindowHandle = quint64;

// The handle that stands for every top-level window of the user.
constexpr TWindowHandle HWND_BROADCAST = 0xFFFF;

// System messages the program's windows take.
constexpr quint32 WM_CLOSE = 0x0010;

// The number of a message name, the same in every process of the user for names that compare equal
// without regard to case; 0 when the shared table cannot be read or written.
quint32 RegisterWindowMessage(const QString& name);

struct TWindowInfo {
    TWindowHandle Handle = 0;
    QString ClassName;
    QString Text;
    TWindowHandle Owner = 0;
    qint64 ProcessId = 0;
};
// Every window of the user's living processes, in the order they were made. Entries of processes that
// died are removed on the way.
QList<TWindowInfo> EnumWindows();
bool IsWindow(TWindowHandle window);

using TWindowProc = std::function<qint64(quint32 message, qint64 wParam, qint64 lParam)>;

class TMessageWindow : public QObject {
    Q_OBJECT
public:
    // The window is reachable from other processes once made, when the runtime folder is usable;
    // within the process it always is.
    explicit TMessageWindow(const QString& className, const QString& text = QString(),
                            TWindowHandle owner = 0, QObject* parent = nullptr);
    ~TMessageWindow() override;

    TWindowHandle Handle() const { return WindowHandle; }
    QString ClassName() const { return Class; }
    QString Text() const { return WindowText; }
    void SetText(const QString& text);
    TWindowHandle Owner() const { return OwnerHandle; }
    // Whether other processes can reach the window.
    bool IsPublished() const;

    // The handler; without one every message answers 0.
    void SetWindowProc(TWindowProc proc) { Proc = std::move(proc); }
    qint64 Dispatch(quint32 message, qint64 wParam, qint64 lParam);

    // The window of this process with that handle, or nullptr.
    static TMessageWindow* Find(TWindowHandle window);

private:
    void Publish();
    void WriteInfo();
    void TakeConnection();
    void ReadFrame(QLocalSocket* socket);

    TWindowHandle WindowHandle = 0;
    QString Class;
    QString WindowText;
    TWindowHandle OwnerHandle = 0;
    TWindowProc Proc;
    QLocalServer* Server = nullptr;
};

// Sends the message and answers the receiver's result, after the handler has run; 0 when the window
// does not exist, cannot be reached, or does not answer within `timeoutMs` (negative: waits while the
// receiver lives). `delivered` tells a result 0 from a failure. To HWND_BROADCAST it goes to every
// window, owned ones too, and answers 0.
qint64 SendMessage(TWindowHandle window, quint32 message, qint64 wParam, qint64 lParam, int timeoutMs = -1,
                   bool* delivered = nullptr);
// Queues the message for the window and returns at once; false when it could not be handed over.
bool PostMessage(TWindowHandle window, quint32 message, qint64 wParam, qint64 lParam);
// Runs the handler at once for a window of this process; posts to a window of another process.
bool SendNotifyMessage(TWindowHandle window, quint32 message, qint64 wParam, qint64 lParam);
