/*
 * Receives links and commands sent as registered window messages and turns them into calls on the
 * host or into add-download windows. The constructor registers the messages and makes the message
 * window, whose procedure passes what arrives to DefaultHandler. A link travels beside its
 * message: it waits in the settings store, TakeAddingUrl reads and clears it, and the text ends in
 * OpenAddDownloadWindow or TakeNonLink. Add-download windows live in a fixed array of slots, and a
 * closed one keeps its slot until the next opening or FreeAddWindows. A refused modal window
 * travels back as the message's result.
 */
#include "mainwindow/intake/ClipMon.h"
#include "mainwindow/intake/LinkIntake.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "mainwindow/intake/RunningInstance.h"

// Enabled from info level up, so the debug lines below appear only when this category is switched
// on.
Q_LOGGING_CATEGORY(lcIntake, "kelvane.intake", QtInfoMsg)

namespace {

// IE3RKNotify codes the main window takes.
enum TNotice : int {
    // Compared with the wParam of the notice; its lParam carries the argument, such as a window
    // handle or the start/stop choice.
    ntBrowserActivity = 1,
    ntSettingsChanged = 100,
    ntBandAnnounced = 200,
    ntStartStopAll = 300,
    ntExit = 400,
    ntPlayFlv = 500
};
// The refusal a browser add-in takes as "download it yourself".
constexpr qint64 LinkRefused = 302;
constexpr int UserActiveHoldSeconds = 7;

// The page text handed to the link-list parser: the page's referer first.
QString PageListText(const QString& referer, const QByteArray& page)
{
    QString text = QString::fromUtf8(page);
    // Line ends are first reduced to a bare "\n", since expanding at once would turn an existing
    // "\r\n" into "\r\r\n".
    text.replace("\r\n", "\n");
    text.replace('\n', "\r\n");
    if (!text.isEmpty() && !text.endsWith("\r\n"))
        text += "\r\n";
    return "2\r\nSourceURL:" + referer + "\r\n" + text;
}

// The last part of a path; "." and ".." are no name at all.
QString BareName(const QString& name)
{
    // Both separators count, so "a/b\c.zip" gives "c.zip"; a name that ends in a separator gives
    // an empty one.
    const QString bare = name.section(QRegularExpression("[/\\\\]"), -1);
    return bare == "." || bare == ".." ? QString() : bare;
}

} // namespace

QString SafeAddingOptions(const QString& options)
{
    const QString open = "<filename>";
    const qsizetype start = options.indexOf(open);
    const qsizetype end = options.indexOf("</filename>");
    // A missing tag, or a closing tag before the value could begin, leaves the text as it is.
    if (start < 0 || end < start + open.size())
        return options;
    const qsizetype valueStart = start + open.size();
    const QString name = options.mid(valueStart, end - valueStart);
    if (!name.contains('/') && !name.contains('\\') && !name.contains(".."))
        return options;
    return options.left(valueStart) + BareName(name) + options.mid(end);
}

TLinkIntake::TLinkIntake(ILinkIntakeHost& host, const QString& windowText, QObject* parent)
    : QObject(parent), Host(host)
{
    // The same string gives the same number in every process of the session, which lets sender and
    // receiver agree. The numbers are fetched before the window exists because DefaultHandler
    // compares incoming messages with them.
    TaskbarCreatedMessage = RegisterWindowMessage("TaskbarCreated");
    NotifyMessage = RegisterWindowMessage("IE3RKNotify");
    AddUrlMessage = RegisterWindowMessage("KVAddUrlMessage");
    AddUrlsMessage = RegisterWindowMessage("KVAddUrlsMessage");
    ShowOnTopMessage = RegisterWindowMessage("ShowKVOnTop");
    ConnectMessage = RegisterWindowMessage("KV_connect");
    Window = std::make_unique<TMessageWindow>("TMainForm", windowText, ApplicationWindow()->Handle());
    Window->SetWindowProc([this](quint32 message, qint64 wParam, qint64 lParam) {
        bool handled = false;
        return DefaultHandler(message, wParam, lParam, handled);
    });
}

TLinkIntake::~TLinkIntake()
{
    // The message window goes first: its procedure captures this object and must not run while the
    // slots are being emptied.
    Window.reset();
    FreeAddWindows();
}

TWindowHandle TLinkIntake::Handle() const
{
    return Window->Handle();
}

void TLinkIntake::FreeAddWindows()
{
    // Assigning an empty slot releases Published before Window, in the order of their declaration.
    // That order matters, because the procedure of Published keeps a plain pointer to the window.
    for (TAddWindowSlot& slot : AddWindows)
        slot = {};
}

qint64 TLinkIntake::DefaultHandler(quint32 message, qint64 wParam, qint64 lParam, bool& handled)
{
    // RegisterWindowMessage gives 0 on failure, so message 0 is turned away first; otherwise it
    // would match the id of a message that could not be registered.
    handled = message != 0;
    if (message == 0) {
        return 0;
    } else if (message == AddUrlMessage) {
        if (!AcceptsMessages)
            return 0;
        const bool taken = TakeAddingUrl();
        // Three things must meet for the refusal: the option is on, the sender passed wParam 0,
        // and TakeAddingUrl answered false. Every other outcome answers 0.
        const bool refusedLinkFromBrowser =
            Host.Options() && Host.Options()->OpenCanceledURLsInBrowser && wParam == 0 && !taken;
        return refusedLinkFromBrowser ? LinkRefused : 0;
    } else if (message == ShowOnTopMessage) {
        qCDebug(lcIntake) << "show on top";
        if (AcceptsMessages && !Host.WindowShown())
            Host.ShowMinimizeAction();
    } else if (message == AddUrlsMessage) {
        qCDebug(lcIntake) << "caught-links window"
                          << (wParam == 1 ? "without sender" : "from the main window");
        Host.AddingURLsAction(wParam != 1);
    } else if (message == NotifyMessage) {
        HandleNotice(wParam, lParam);
    } else if (message == TaskbarCreatedMessage) {
        handled = Host.TaskbarCreated();
    } else if (message == ConnectMessage) {
        Host.RaisePluginEvent("kv_connect", QString());
    } else {
        handled = false;
    }
    return 0;
}

void TLinkIntake::HandleNotice(qint64 code, qint64 lParam)
{
    qCDebug(lcIntake) << "notice" << code << lParam;
    TProgrammOptions* options = Host.Options();
    switch (code) {
    case ntBrowserActivity:
        // The setting is a list of program names separated by spaces; the notice counts only when
        // the browser's name is a whole entry of it.
        if (options && options->SmartPrograms.split(' ', Qt::SkipEmptyParts)
                           .contains("iexplore.exe", Qt::CaseInsensitive))
            Host.MarkUserActive(UserActiveHoldSeconds);
        break;
    case ntBandAnnounced:
        if (lParam > 0)
            Host.ReplaySpeedToBand(TWindowHandle(lParam));
        break;
    case ntSettingsChanged:
        // Other lParam values are ignored. The reload precedes the other two calls, so that
        // monitoring and the toolbar bands follow the new settings.
        if (lParam == 0) {
            Host.ReloadSettings();
            SetClipboardMonitoring(options && options->URLClipboardMonitoring);
            Host.BroadcastSettingsChanged();
        }
        break;
    case ntStartStopAll:
        // Exactly 1 starts; every other value stops.
        if (lParam == 1)
            Host.StartAllAction();
        else
            Host.StopAllAction();
        break;
    case ntExit:
        // Cleared before the exit begins, so that a link or show request arriving while the
        // program closes is answered with 0 and starts nothing.
        AcceptsMessages = false;
        Host.ExitAction();
        break;
    case ntPlayFlv: {
        T3RKRegistry* store = Host.SettingsStore();
        if (!store)
            break;
        const QString path = store->ReadSetting("FLVForPlay");
        // Cleared before the check, so one hand-over is played at most once and a path that is no
        // file does not linger.
        store->WriteSetting("FLVForPlay", QString());
        if (!path.isEmpty() && QFileInfo(path).isFile())
            Host.PlayFlvFile(path, QString());
        break;
    }
    default:
        break;
    }
}

void TLinkIntake::HotKeyMessage(int id)
{
    // 1 show or minimise, 2 temporary start/stop, 3 to 7 the five speed modes.
    if (id == 1)
        Host.ShowMinimizeAction();
    else if (id == 2)
        Host.TemporaryStartStopAction();
    else if (id >= 3 && id <= 7)
        Host.SpeedModeAction(id - 3);
}

// True also covers the cases with nothing to do, such as no store or an empty value, so that the
// sender is not told of a refusal.
bool TLinkIntake::TakeAddingUrl()
{
    T3RKRegistry* store = Host.SettingsStore();
    if (!store)
        return true;
    const bool publish = Host.PublishHandleInRegistry();
    const QString text = store->ReadSetting("AddingURL", publish);
    if (text.isEmpty())
        return true;
    // Emptied before anything is opened: a modal window handles further messages, and a second one
    // must not take the same link again. Reading and clearing use the same publish flag, so both
    // address the same place.
    store->WriteSetting("AddingURL", QString(), publish);
    const QString referer = store->ReadSetting("AddingREF", publish);
    store->WriteSetting("AddingREF", QString(), publish);

    const TURL url(text);
    // This word stands for an add-download window without a link; it is no valid URL, so it has to
    // be told apart from file names here.
    const bool emptyLink = text == QLatin1String("-addurl");
    if (!url.Valid && !emptyLink) {
        TakeNonLink(text, referer);
        return true;
    }
    // A question for a link that answered with a page may be waiting for just this one.
    if (url.Valid && Host.PassUrlToNotAFileDialog(text))
        return true;
    // The add-download window takes the options itself; a file name in them is made safe first.
    const QString options = store->ReadSetting("AddingURLOptions");
    if (const QString safe = SafeAddingOptions(options); safe != options)
        store->WriteSetting("AddingURLOptions", safe);

    TAddDownloadRequest request;
    request.URL = emptyLink ? QString() : text;
    request.Referer = referer;
    // The window is modal only when its answer matters to the sender, which is never so for a
    // clipboard link.
    const bool modal = Host.Options() && Host.Options()->OpenCanceledURLsInBrowser && !FromClipboard;
    request.NonModal = !modal;
    // Reset after modal is computed and before the window opens, so that a link arriving meanwhile
    // is judged by its own origin.
    FromClipboard = false;
    const int result = OpenAddDownloadWindow(request);
    // With a modal window, result 2 gives false and so 302 for the sender; a result of 0, as for a
    // link already shown, counts as taken.
    return !(modal && result == 2);
}

void TLinkIntake::TakeNonLink(const QString& text, QString referer)
{
    // The extension alone is not enough: the text must also name an existing file, else it goes on
    // to the cases below.
    if (text.contains(".KVF", Qt::CaseInsensitive) && QFileInfo(text).isFile()) {
        qCDebug(lcIntake) << "part-file import" << text;
        Host.ImportPartFile(text);
        return;
    }
    if (referer.isEmpty())
        referer = Host.Argument(1);
    if (!text.startsWith(QLatin1String("ALL "))) {
        qCDebug(lcIntake) << "command-line file" << text << referer;
        Host.OpenCommandLineFile(text, referer);
        return;
    }
    // Skips the four characters of the prefix, blank included: "ALL C:\p.htm" gives "C:\p.htm".
    const QString file = text.mid(4);
    QFile page(file);
    if (!page.open(QIODevice::ReadOnly)) {
        qCDebug(lcIntake) << "unreadable page file" << file;
        Host.ReportUnreadableFile(file);
        return;
    }
    qCDebug(lcIntake) << "page links" << file << referer;
    Host.ParseUrlList(PageListText(referer, page.readAll()));
}

bool TLinkIntake::ShowsAddWindowFor(const QString& url) const
{
    // Visibility is tested as well, because a closed window stays in its slot until the next one
    // is opened.
    return std::any_of(AddWindows.begin(), AddWindows.end(), [&url](const TAddWindowSlot& slot) {
        return slot.Window && slot.Window->IsVisible() && slot.Window->ShownURL() == url;
    });
}

int TLinkIntake::OpenAddDownloadWindow(const TAddDownloadRequest& request)
{
    // Slots of windows no longer visible are recycled here, before the search for a duplicate and
    // for a free slot; without this, closed windows would use up the array.
    for (TAddWindowSlot& slot : AddWindows)
        if (slot.Window && !slot.Window->IsVisible())
            slot = {};
    // An empty URL is not compared, so several windows without a link may be open together.
    if (!request.URL.isEmpty())
        for (const TAddWindowSlot& slot : AddWindows)
            if (slot.Window && slot.Window->ShownURL() == request.URL) {
                qCDebug(lcIntake) << "add-download window shows it already" << request.URL;
                return 0;
            }
    const auto slot = std::find_if(AddWindows.begin(), AddWindows.end(),
                                   [](const TAddWindowSlot& open) { return !open.Window; });
    if (slot == AddWindows.end()) {
        qCDebug(lcIntake) << "add-download windows all open, dropped" << request.URL;
        return 0;
    }
    if (!WindowFactory)
        return 0;
    slot->Window = WindowFactory(Host.Window());
    // A plain pointer, since the slot may be emptied while the window is shown.
    IAddDownloadWindow* window = slot->Window.get();
    slot->Published = std::make_unique<TMessageWindow>("TFileInfoForm", request.URL, Handle());
    slot->Published->SetWindowProc([window](quint32 message, qint64, qint64) -> qint64 {
        if (message == WM_CLOSE)
            window->Close();
        return 0;
    });
    TAddDownloadRequest shown = request;
    // Option words without a URL count as a link too, since the store may hold them for an empty
    // window.
    shown.FromLink =
        !request.URL.isEmpty() ||
        (Host.SettingsStore() && !Host.SettingsStore()->ReadSetting("AddingURLOptions").isEmpty());
    // Each slot has its own offset: the first gives 30, the second 60, the twentieth 600.
    shown.CascadeOffset = int(slot - AddWindows.begin() + 1) * 30;
    qCDebug(lcIntake) << "add-download window" << shown.URL << "referer" << shown.Referer
                      << (shown.NonModal ? "non-modal" : "modal");
    const int result = window->ShowDownloadInfo(shown);
    // A modal window ran its own event loop: the slots may have changed meanwhile.
    const bool stillOpen =
        std::any_of(AddWindows.begin(), AddWindows.end(),
                    [window](const TAddWindowSlot& open) { return open.Window.get() == window; });
    if (stillOpen && Host.Options() && Host.Options()->IShowAddDialog && window->IsVisible())
        window->Focus();
    return result;
}
