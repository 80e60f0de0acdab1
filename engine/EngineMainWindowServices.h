#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class TDownloadFileData;

// The progress window of one download, as the record drives it.
class IDownloadProgressWindow {
public:
    virtual ~IDownloadProgressWindow() = default;
    virtual bool IsVisible() const = 0;
    virtual bool IsIdle() const = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
    virtual void SetStateText(quint8 state, const QString& text) = 0;
    virtual void SetTitleText(const QString& text) = 0;
    virtual void SetURL(const QString& text) = 0;
    virtual void SetTargetPath(const QString& path) = 0;
    virtual void SetResumeSupport(quint8 mode) = 0;
    virtual void SetDownloadTime(int seconds) = 0;
    // Pushes every shown value of the record into the window.
    virtual void UpdateAll(const TDownloadFileData& record) = 0;

    virtual void ApplyLanguageTexts() {}
    virtual void ApplySkin() {}
    // Picks a new banner when the last one has been shown long enough.
    virtual void RotateBanner() {}
    virtual void PaintSections(bool /*force*/) {}
    // Outer size and position, for placing a new window beside the one in front.
    virtual QSize FrameSize() const { return {}; }
    virtual void MoveTo(const QPoint& /*topLeft*/) {}
};

// The completion dialog of one download.
class IDownloadCompleteDialog {
public:
    virtual ~IDownloadCompleteDialog() = default;
    virtual void ShowForDownload(TDownloadFileData& record, const QString& fileName, qint64 size,
                                 const QString& path, const QString& url) = 0;
    virtual void ApplyLanguageTexts() {}
};

// The login dialog of one download; on OK it hands the entered login to TDownloadFileData::SetLogin.
class ILoginDialog {
public:
    virtual ~ILoginDialog() = default;
    virtual void ShowForDownload(TDownloadFileData& record, const QString& message) = 0;
    virtual void ApplyLanguageTexts() {}
    virtual void ApplySkin() {}
};

// Where a newly created progress window goes: 25 pixels below and right of the progress window in front
// (above or left instead where it would leave the screen), else centred on the main window.
QPoint PlaceProgressWindow(const QSize& size, const std::optional<QRect>& front, const QRect& mainWindow,
                           const QRect& screen);

// What the download list and its records need of the main window: list-view rows, deferred requests, the
// message box, sounds, balloons and plug-in events. The main form implements it; without one the engine
// runs against the do-nothing default.
class IEngineMainWindowServices {
public:
    virtual ~IEngineMainWindowServices() = default;

    // False for the do-nothing default: callers that would hand work to the main timer do it at once.
    virtual bool Exists() const { return false; }
    // True while the main form loads the list during its own start-up (it runs the queue pass itself).
    virtual bool IsStartingUp() const { return false; }
    virtual QString FirstCommandLineParameter() const { return {}; }
    // Seconds counted by the main timer since start.
    virtual int TimerSeconds() const { return 0; }

    // List view. Rows are named by the download's ID: the view finds the row itself, and a download
    // without a row (another category shown) is skipped.
    virtual void FillDownloadListView() {}
    virtual void UpdateDownloadListItem(int /*downloadID*/) {}
    virtual void SelectDownloadListItem(int /*downloadID*/) {}
    // Sorts the view by date added (setting ISortByDateWhenAppStart) after a load.
    virtual void SortListViewByDateAdded() {}
    virtual void RepaintSectionsIfSelected(const TDownloadFileData& /*record*/) {}

    // Deferred requests carried out at the next main-timer tick.
    virtual void RequestListRefresh() {}
    virtual void RequestQueueRun() {}
    virtual void RequestFreeClosedSockets() {}
    // The download's remote ZIP directory is known and waits for the user's choice of entries.
    virtual void RequestZipContents(int /*downloadID*/) {}

    virtual void RunPendingUpdateCheck() {}
    virtual void HideUpdateWindowIfVisible() {}
    virtual bool IsNewVersionSetupURL(const QString& /*url*/) const { return false; }

    // Kinds: 0 download added, 1 complete, 2 all finished, 3 failed.
    virtual void QueueSound(int /*kind*/) {}
    virtual void ShowTrayBalloon(const QString& /*title*/, const QString& /*text*/, int /*iconKind*/,
                                 int /*seconds*/)
    {
    }
    // A download message in the program's own pop-up window (kind 0 error ... 3 question).
    virtual void ShowBalloonHint(int /*downloadID*/, int /*kind*/, const QString& /*message*/) {}
    virtual void BroadcastPluginEvent(const QString& /*event*/, const QString& /*parameters*/) {}
    // Sound, balloon, after-done action and "kv_downloadall" once the last download stopped.
    virtual void AllDownloadsDone() {}

    // With dial-up in use and its connection not up, the main window starts dialling (after the caller
    // has returned) and answers true: the engine then waits for ConnectionEstablished.
    virtual bool DialForConnection() { return false; }

    virtual void SetTotalSpeedFigure(int /*bytesPerSecond*/) {}
    virtual void ResetSpeedFigures() {}

    // The message box (by default the core's one, so the main window implements it once): kind 0 error, 1
    // warning, 2 information, 3 question; buttons are words ("YES NO"); answers 1 OK, 6 YES/REPLACE, 7
    // NO/RENAME, 2 CANCEL, the default button's answer after the countdown.
    virtual int ShowMessageDialog(int kind, const QString& title, const QString& text, int seconds,
                                  const QString& buttons, const QString& defaultButton,
                                  const QString& yesCaption = {}, const QString& renameCaption = {});
    // The add and properties window for the record, proposing a file name; 1 when confirmed.
    virtual int ShowPropertiesDialog(TDownloadFileData& /*record*/, const QString& /*proposedName*/)
    {
        return 2;
    }
    virtual void ProcessPendingMessages() {}
    // A folder chosen by the user, starting in `start`; empty when cancelled.
    virtual QString BrowseForFolder(const QString& /*start*/, const QString& /*title*/) { return {}; }
    // The portal report of finished downloads: hosts the report leaves out, and the queue of IDs to report.
    virtual bool IsIgnoredForPortalReport(const QString& /*host*/) const { return false; }
    virtual void QueueDownloadReport(int /*downloadID*/) {}
    // By default the download dialogs' windows (engine/DownloadWindows.h), null without them.
    virtual std::unique_ptr<IDownloadProgressWindow> CreateProgressWindow(TDownloadFileData& record);
    virtual std::unique_ptr<IDownloadCompleteDialog> CreateCompleteDialog();
    // A download of the site explorer (ownedByExplorer) gets a dialog owned by the explorer window.
    virtual std::unique_ptr<ILoginDialog> CreateLoginDialog(bool ownedByExplorer);

    // Window placement: the progress window in front (none: nullopt), the main window, the screen.
    virtual std::optional<QRect> FrontProgressWindowRect() const { return std::nullopt; }
    virtual QRect MainWindowRect() const { return {}; }
    virtual QRect ScreenRect() const { return {}; }

    // The log tab of the main window is showing (hidden logs are then kept for more downloads).
    virtual bool IsLogTabVisible() const { return false; }
    // The update-check window's own download, freed with the list's idle engines; null when none runs.
    virtual TDownloadFileData* UpdateWindowDownload() { return nullptr; }

    static int DefaultAnswer(const QString& button);
};

// Never null: the installed services (core/ServiceHost.h), or the do-nothing default.
IEngineMainWindowServices* EngineMainWindowServices();
