/*
 * Delivers links to the program through two channels: a registered window message, whose data
 * waits in the shared settings or the list file, and the command line of a newly started process.
 * The four roads differ in when they try the message and in what counts as success. The Windows
 * version picks the channel, and a message that was not delivered generally falls back to a start.
 * The values or the file must be written before the message is sent, because the message itself
 * carries nothing.
 */
#include "addins/common/LinkHandOff.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "core/Reg3rk.h"
#include "core/URLsList.h"
#include "platform/HandOffSystem.h"
#include "platform/NamedMutex.h"

namespace {

QString Element(const QString& tag, const QString& value)
{
    return "<" + tag + ">" + CleanLinkValue(value) + "</" + tag + ">";
}

// Writes the values only when there is something to say; the receiver clears them after reading.
void WriteAddingValues(T3RKRegistry& store, const QString& url, const QString& options)
{
    // A null options string leaves the stored options untouched, while an empty one would
    // overwrite them; the plug-in's road passes null.
    QList<QPair<QString, QString>> values = {{"AddingURL", url}};
    if (!options.isNull())
        values.append({"AddingURLOptions", options});
    store.WriteSettings(values, true);
}

} // namespace

QString HandOffText(const QString& url, const QString& referer, const QString& cookies,
                    const QString& description)
{
    // Address and referer are written even when empty, unlike the two optional elements.
    QString text = Element("url", url) + Element("referer", referer);
    if (!cookies.isEmpty())
        text += Element("cookies", cookies);
    if (!description.isEmpty())
        text += Element("description", description);
    return text;
}

TLinkHandOff::TLinkHandOff() : Store(std::make_unique<T3RKRegistry>("Kelvane"))
{
    Sleep = [](int milliseconds) { QThread::msleep(milliseconds); };
    StartProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

TLinkHandOff::~TLinkHandOff() = default;

TWindowHandle TLinkHandOff::ApplicationHandle()
{
    bool ok = false;
    // An empty or non-numeric setting fails the conversion and gives 0, which callers take as no
    // window.
    const TWindowHandle handle = Store->ReadSetting("ApplicationHandle", true).toULongLong(&ok);
    return ok ? handle : 0;
}

bool TLinkHandOff::ProgramWindowFound()
{
    const QList<TWindowInfo> windows = EnumWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [](const TWindowInfo& window) {
        return window.ClassName == QLatin1String("TApplication") && window.Text == QLatin1String("Kelvane");
    });
}

qint64 TLinkHandOff::SendWithForegroundUnlocked(TWindowHandle window, const char* message, bool wait,
                                                bool& delivered)
{
    // The user's timeout is saved and put back after the call, since it is a system-wide setting.
    const quint32 saved = ForegroundLockTimeout();
    SetForegroundLockTimeout(0);
    const quint32 id = RegisterWindowMessage(message);
    qint64 result = 0;
    // Waiting yields the receiver's answer. A posted message has none, so the result stays 0 and
    // only the delivered flag says anything.
    if (wait)
        result = SendMessage(window, id, 0, 0, -1, &delivered);
    else
        delivered = PostMessage(window, id, 0, 0);
    SetForegroundLockTimeout(saved);
    return result;
}

bool TLinkHandOff::StartExeFile(const QStringList& arguments)
{
    // Checked before starting, so an unset or stale path gives false without an attempt to launch.
    const QString program = Store->ReadSetting("ExeFile", true);
    return !program.isEmpty() && QFileInfo(program).isFile() && StartProgram(program, arguments);
}

void TLinkHandOff::WaitForProgramAcceptingLinks()
{
    // Sleeps before each look, up to 301 times 300 ms, about 90 seconds. Running out of polls is
    // not reported: the caller learns it from the message that follows.
    for (int poll = 0; poll < ProgramWaitPolls; ++poll) {
        Sleep(ProgramWaitPollMs);
        TNamedMutex mutex;
        // The name is only probed: if it existed already, another process holds it and links are
        // accepted. It is closed at once so that the probe does not keep the name alive itself.
        const bool existed = mutex.Create("KelvaneAddNewUrl", true) && mutex.AlreadyExisted();
        mutex.Close();
        if (existed)
            return;
    }
}

bool TLinkHandOff::PassFromHelper(const QString& url, const QString& referer, const QString& cookies)
{
    const QString text = HandOffText(url, referer, cookies);
    const int major = WindowsMajorVersion();
    if (major != 6) {
        WriteAddingValues(*Store, "-addurl", text);
        if (ProgramWindowFound()) {
            bool delivered = false;
            const qint64 answer =
                SendWithForegroundUnlocked(ApplicationHandle(), "KVAddUrlMessage", true, delivered);
            // A delivered message settles the matter. Answer 302 means refused and gives false;
            // going on to the start below would offer the same link twice.
            if (delivered)
                return answer != LinkRefused;
        }
    }
    // On this road the result says only that the process started, not that the user accepted the
    // link.
    if (major == 6 || Store->ReadSetting("OpenCanceledURLsInBrowser", true) != "1")
        return StartExeFile({"-addurl", text});
    // The link must come back when the user refuses it, which only the message can tell: start the
    // program bare and hand the link over once it accepts links.
    if (!StartExeFile({}))
        return false;
    WaitForProgramAcceptingLinks();
    bool delivered = false;
    // The handle is read again because the program started above has a new window. The link itself
    // still waits in the values written at the top.
    const qint64 answer = SendWithForegroundUnlocked(ApplicationHandle(), "KVAddUrlMessage", true, delivered);
    return delivered && answer != LinkRefused;
}

bool TLinkHandOff::PassFromAutomation(const QString& url, const QString& referer, const QString& cookies,
                                      const QString& description)
{
    const QString text = HandOffText(url, referer, cookies, description);
    if (WindowsMajorVersion() < 6) {
        WriteAddingValues(*Store, "-addurl", text);
        const TWindowHandle window = ApplicationHandle();
        bool delivered = false;
        if (window != 0 && ProgramWindowFound())
            SendWithForegroundUnlocked(window, "KVAddUrlMessage", true, delivered);
        // Delivery alone counts here: the answer is not looked at, so a refusal by the user is
        // still reported as handed over.
        if (delivered)
            return true;
    }
    return StartExeFile({"-addurl", text});
}

bool TLinkHandOff::PassListFromAutomation(const TURLsList& list)
{
    // The file comes first because both the message and "-addurls" only point the program to it.
    // If writing fails, nothing is sent or started.
    if (!WriteURLsList(URLsListPath(), list))
        return false;
    if (WindowsMajorVersion() < 6) {
        const TWindowHandle window = ApplicationHandle();
        bool delivered = false;
        // Posted without waiting, so the browser is not held up while the program works through
        // the list.
        if (window != 0 && ProgramWindowFound())
            SendWithForegroundUnlocked(window, "KVAddUrlsMessage", false, delivered);
        if (delivered)
            return true;
    }
    return StartExeFile({"-addurls"});
}

bool TLinkHandOff::PassFromPlugin(const QString& url)
{
    // The bare URL is the whole command line: one that begins like an option would be taken for one.
    if (url.isEmpty() || url.startsWith('-'))
        return false;
    // The values are written only once a window is found; otherwise the address travels on the
    // command line alone.
    if (WindowsMajorVersion() != 6 && ProgramWindowFound()) {
        WriteAddingValues(*Store, url, QString());
        bool delivered = false;
        SendWithForegroundUnlocked(ApplicationHandle(), "KVAddUrlMessage", true, delivered);
        if (delivered)
            return true;
    }
    // The lock is also off during the start, and is restored whether or not the start worked.
    const quint32 saved = ForegroundLockTimeout();
    SetForegroundLockTimeout(0);
    const bool started = StartExeFile({url});
    SetForegroundLockTimeout(saved);
    return started;
}
