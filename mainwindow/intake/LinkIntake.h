#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <memory>

#include "mainwindow/AddDownloadWindow.h"
#include "platform/WindowMessages.h"

class QWidget;
class T3RKRegistry;
class TMessageWindow;
class TClipboardMonitor;
class TProgrammOptions;

// What the link intake needs of the main window.
class ILinkIntakeHost {
public:
    virtual ~ILinkIntakeHost() = default;
    virtual QWidget* Window() = 0; // the parent of the add-download windows
    virtual T3RKRegistry* SettingsStore() = 0;
    virtual TProgrammOptions* Options() = 0;
    virtual bool PublishHandleInRegistry() const = 0;
    // A parameter of the program's own command line (0 the first), empty when missing.
    virtual QString Argument(int index) const = 0;

    virtual bool WindowShown() const = 0;
    // Shows the window when it is not shown, else minimises it (to the tray where there is one).
    virtual void ShowMinimizeAction() = 0;
    // The temporary start/stop of the running downloads, started by its hot key.
    virtual void TemporaryStartStopAction() = 0;
    // The speed-mode actions: 0 unlimited, 1 average, 2 slow, 3 automatic, 4 manual.
    virtual void SpeedModeAction(int mode) = 0;
    // The caught-links window on "urls.xml" of the link-exchange folder; with or without the main window
    // as sender.
    virtual void AddingURLsAction(bool withSender) = 0;
    virtual void StartAllAction() = 0;
    virtual void StopAllAction() = 0;
    virtual void ExitAction() = 0;
    // The settings changed elsewhere: reload them and tell the toolbar bands.
    virtual void ReloadSettings() = 0;
    virtual void BroadcastSettingsChanged() = 0;
    virtual void ReplaySpeedToBand(TWindowHandle band) = 0;
    virtual void MarkUserActive(int holdSeconds) = 0;
    virtual bool PlayFlvFile(const QString& path, const QString& url) = 0;
    virtual bool ImportPartFile(const QString& path) = 0;
    // The link-list parser on a text (a first line "2" and "SourceURL:" marks a page's links).
    virtual void ParseUrlList(const QString& text) = 0;
    // A list file or a link file named on a command line, with the second parameter.
    virtual void OpenCommandLineFile(const QString& file, const QString& second) = 0;
    // A handed-over file could not be read.
    virtual void ReportUnreadableFile(const QString& path) = 0;
    // The taskbar came back: the tray icon is shown again. False when it was just re-shown.
    virtual bool TaskbarCreated() = 0;
    virtual void RaisePluginEvent(const QString& event, const QString& parameters) = 0;
    // Clipboard text for the link-list parser of the next timer tick.
    virtual void SetClipboardText(const QString& text) = 0;
    // The shared add-download window is visible and its URL box holds exactly this text.
    virtual bool SharedAddWindowShows(const QString& text) = 0;
    // An open site-explorer window of the link's host takes the link.
    virtual bool ReuseSiteExplorerForUrl(const QString& url) = 0;
    // An open question for a link that answered with a page takes the link as its replacement.
    virtual bool PassUrlToNotAFileDialog(const QString& url) = 0;
};

// The receiving side of links and notices from other processes and from the main window itself: the
// main window's own message window (class "TMainForm", owned by the application window), its handler
// of the registered messages, the hand-off values and up to 20 add-download windows.
class TLinkIntake : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxAddWindows = 20;
    explicit TLinkIntake(ILinkIntakeHost& host, const QString& windowText, QObject* parent = nullptr);
    ~TLinkIntake() override;

    // The main window's handle, published as ApplicationHandle.
    TWindowHandle Handle() const;
    // Every message of the main window's message window; `handled` false leaves it to the caller.
    qint64 DefaultHandler(quint32 message, qint64 wParam, qint64 lParam, bool& handled);
    // Reads and clears the hand-off values and acts on them; false only when a modal add-download window
    // was refused.
    bool TakeAddingUrl();
    // Opens one of the add-download windows; 0 when one shows that URL already, all 20 are shown or no
    // window was provided.
    int OpenAddDownloadWindow(const TAddDownloadRequest& request);
    // One of the add-download windows is visible with this text in its URL box.
    bool ShowsAddWindowFor(const QString& url) const;
    void SetAddDownloadWindowFactory(TAddDownloadWindowFactory factory)
    {
        WindowFactory = std::move(factory);
    }
    // Frees every add-download window (shutdown).
    void FreeAddWindows();

    // A global hot key of the program was pressed (ids as the settings register them).
    void HotKeyMessage(int id);

    // A change of the clipboard, which holds this text: a link the catch decision wants is handed over
    // as if from outside, any other text goes to the link-list parser.
    void ClipboardChanged(const QString& text);
    // Follows the clipboard while on.
    void SetClipboardMonitoring(bool on);
    // The last link taken from or put on the clipboard; the clipboard handler ignores it.
    QString LastClipboardURL;

    // The window takes links and show requests; cleared when the exit notice arrives.
    bool AcceptsMessages = true;
    // The link now handed over came from the clipboard monitor.
    bool FromClipboard = false;

    quint32 TaskbarCreatedMessage = 0;
    quint32 NotifyMessage = 0;
    quint32 AddUrlMessage = 0;
    quint32 AddUrlsMessage = 0;
    quint32 ShowOnTopMessage = 0;
    quint32 ConnectMessage = 0;

private:
    void HandleNotice(qint64 code, qint64 lParam);
    void TakeNonLink(const QString& text, QString referer);

    // An add-download window and its entry among the user's windows (class "TFileInfoForm", the link as
    // its text), through which other processes find it and close it with WM_CLOSE.
    struct TAddWindowSlot {
        std::unique_ptr<TMessageWindow> Published;
        std::unique_ptr<IAddDownloadWindow> Window;
    };

    ILinkIntakeHost& Host;
    std::unique_ptr<TMessageWindow> Window;
    TAddDownloadWindowFactory WindowFactory;
    std::array<TAddWindowSlot, MaxAddWindows> AddWindows;
    std::unique_ptr<TClipboardMonitor> ClipboardMonitor;
};

// The tagged option text as the add-download window may take it: a "filename" element holding a path
// (a separator or "..") keeps only the bare name, so that no handed-over name leaves the target folder.
QString SafeAddingOptions(const QString& options);
