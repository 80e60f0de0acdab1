#pragma once

#include "engine/list/DownloadState.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "core/MainWindowServices.h"

class TDownloadFileData;

// The progress window of one download, as the record drives it.
class IDownloadProgressWindow {
public:
    virtual ~IDownloadProgressWindow() = default;
    virtual bool IsVisible() const = 0;
    virtual bool IsIdle() const = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
    virtual void SetStateText(TDownloadState state, const QString& text) = 0;
    virtual void SetTitleText(const QString& text) = 0;
    virtual void SetURL(const QString& text) = 0;
    virtual void SetTargetPath(const QString& path) = 0;
    virtual void SetResumeSupport(quint8 mode) = 0;
    virtual void SetDownloadTime(int seconds) = 0;
    // Pushes every shown value of the record into the window.
    virtual void UpdateAll(const TDownloadFileData& record) = 0;

    virtual void ApplyLanguageTexts() = 0;
    virtual void ApplySkin() = 0;
    // Picks a new banner when the last one has been shown long enough.
    virtual void RotateBanner() = 0;
    virtual void PaintSections(bool force) = 0;
    // Outer size and position, for placing a new window beside the one in front.
    virtual QSize FrameSize() const = 0;
    virtual void MoveTo(const QPoint& topLeft) = 0;
};

// The completion dialog of one download.
class IDownloadCompleteDialog {
public:
    virtual ~IDownloadCompleteDialog() = default;
    virtual void ShowForDownload(TDownloadFileData& record, const QString& fileName, qint64 size,
                                 const QString& path, const QString& url) = 0;
    virtual void ApplyLanguageTexts() = 0;
};

// The login dialog of one download; on OK it hands the entered login to TDownloadFileData::SetLogin.
class ILoginDialog {
public:
    virtual ~ILoginDialog() = default;
    virtual void ShowForDownload(TDownloadFileData& record, const QString& message) = 0;
    virtual void ApplyLanguageTexts() = 0;
    virtual void ApplySkin() {}
};

// Where a newly created progress window goes: 25 pixels below and right of the progress window in front
// (above or left instead where it would leave the screen), else centred on the main window.
QPoint PlaceProgressWindow(const QSize& size, const std::optional<QRect>& front, const QRect& mainWindow,
                           const QRect& screen);

// What the download list and its records need of the main window: list-view rows, deferred requests, the
// message box, sounds, balloons and plug-in events. The main form implements all of it; code that runs
// without a window (drivers, tests) takes TNoWindowEngineMainWindowServices below.
class IEngineMainWindowServices {
public:
    virtual ~IEngineMainWindowServices() = default;

    // False without a main window: callers that would hand work to the main timer do it at once.
    virtual bool Exists() const = 0;
    // True while the main form loads the list during its own start-up (it runs the queue pass itself).
    virtual bool IsStartingUp() const = 0;
    virtual QString FirstCommandLineParameter() const = 0;
    // Seconds counted by the main timer since start.
    virtual int TimerSeconds() const = 0;

    // List view. Rows are named by the download's ID: the view finds the row itself, and a download
    // without a row (another category shown) is skipped.
    virtual void FillDownloadListView() = 0;
    virtual void UpdateDownloadListItem(int downloadID) = 0;
    virtual void SelectDownloadListItem(int downloadID) = 0;
    // Sorts the view by date added (setting ISortByDateWhenAppStart) after a load.
    virtual void SortListViewByDateAdded() = 0;
    virtual void RepaintSectionsIfSelected(const TDownloadFileData& record) = 0;

    // Deferred requests carried out at the next main-timer tick.
    virtual void RequestListRefresh() = 0;
    virtual void RequestQueueRun() = 0;
    virtual void RequestFreeClosedSockets() = 0;
    // The download's remote ZIP directory is known and waits for the user's choice of entries.
    virtual void RequestZipContents(int downloadID) = 0;

    virtual void RunPendingUpdateCheck() = 0;
    virtual void HideUpdateWindowIfVisible() = 0;
    // The link is the installer of the newer version the update check found.
    virtual bool IsNewVersionSetupURL(const QString& url) const = 0;

    // Kinds: 0 download added, 1 complete, 2 all finished, 3 failed.
    virtual void QueueSound(int kind) = 0;
    virtual void ShowTrayBalloon(const QString& title, const QString& text, int iconKind, int seconds) = 0;
    // A download message in the program's own pop-up window (kind 0 error ... 3 question).
    virtual void ShowBalloonHint(int downloadID, int kind, const QString& message) = 0;
    virtual void BroadcastPluginEvent(const QString& event, const QString& parameters) = 0;
    // Sound, balloon, after-done action and "kv_downloadall" once the last download stopped.
    virtual void AllDownloadsDone() = 0;

    // With dial-up in use and its connection not up, the main window starts dialling (after the caller
    // has returned) and answers true: the engine then waits for ConnectionEstablished.
    virtual bool DialForConnection() = 0;

    virtual void SetTotalSpeedFigure(int bytesPerSecond) = 0;
    virtual void ResetSpeedFigures() = 0;

    // The message box (core/MainWindowServices.h); answers a TMessageResult.
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    // The properties window of the record (modal), proposing a file name when one is given; 1 when the
    // user applied it. The record may be gone when it returns: callers look it up again by ID.
    virtual int ShowPropertiesDialog(TDownloadFileData& record, const QString& proposedName) = 0;
    virtual void ProcessPendingMessages() = 0;
    // A folder chosen by the user, starting in `start`; empty when cancelled.
    virtual QString BrowseForFolder(const QString& start, const QString& title) = 0;
    // The portal report of finished downloads: hosts the report leaves out, and the queue of IDs to report.
    virtual bool IsIgnoredForPortalReport(const QString& host) const = 0;
    virtual void QueueDownloadReport(int downloadID) = 0;
    // The download dialogs' windows (engine/list/DownloadWindows.h), null without them.
    virtual std::unique_ptr<IDownloadProgressWindow> CreateProgressWindow(TDownloadFileData& record) = 0;
    virtual std::unique_ptr<IDownloadCompleteDialog> CreateCompleteDialog() = 0;
    // A download of the site explorer (ownedByExplorer) gets a dialog owned by the explorer window.
    virtual std::unique_ptr<ILoginDialog> CreateLoginDialog(bool ownedByExplorer) = 0;

    // Window placement: the progress window in front (none: nullopt), the main window, the screen.
    virtual std::optional<QRect> FrontProgressWindowRect() const = 0;
    virtual QRect MainWindowRect() const = 0;
    virtual QRect ScreenRect() const = 0;

    // The log tab of the main window is showing (hidden logs are then kept for more downloads).
    virtual bool IsLogTabVisible() const = 0;
    // The update-check window's own download, freed with the list's idle engines; null when none runs.
    virtual TDownloadFileData* UpdateWindowDownload() = 0;

    static int DefaultAnswer(const QString& button);
};

// The engine without a main window (benches, drivers, tests): no views, no requests kept for a timer, no
// sounds or balloons; the message box is the core's stand-in (its default answer at once), a properties
// window is never confirmed, and the download dialogs' windows are made when they are installed.
class TNoWindowEngineMainWindowServices : public IEngineMainWindowServices {
public:
    bool Exists() const override { return false; }
    bool IsStartingUp() const override { return false; }
    QString FirstCommandLineParameter() const override { return {}; }
    int TimerSeconds() const override { return 0; }
    void FillDownloadListView() override {}
    void UpdateDownloadListItem(int) override {}
    void SelectDownloadListItem(int) override {}
    void SortListViewByDateAdded() override {}
    void RepaintSectionsIfSelected(const TDownloadFileData&) override {}
    void RequestListRefresh() override {}
    void RequestQueueRun() override {}
    void RequestFreeClosedSockets() override {}
    void RequestZipContents(int) override {}
    void RunPendingUpdateCheck() override {}
    void HideUpdateWindowIfVisible() override {}
    bool IsNewVersionSetupURL(const QString&) const override { return false; }
    void QueueSound(int) override {}
    void ShowTrayBalloon(const QString&, const QString&, int, int) override {}
    void ShowBalloonHint(int, int, const QString&) override {}
    void BroadcastPluginEvent(const QString&, const QString&) override {}
    void AllDownloadsDone() override {}
    bool DialForConnection() override { return false; }
    void SetTotalSpeedFigure(int) override {}
    void ResetSpeedFigures() override {}
    int ShowMessageDialog(const TMessageDialog& message) override;
    int ShowPropertiesDialog(TDownloadFileData&, const QString&) override { return 2; }
    void ProcessPendingMessages() override {}
    QString BrowseForFolder(const QString&, const QString&) override { return {}; }
    bool IsIgnoredForPortalReport(const QString&) const override { return false; }
    void QueueDownloadReport(int) override {}
    std::unique_ptr<IDownloadProgressWindow> CreateProgressWindow(TDownloadFileData& record) override;
    std::unique_ptr<IDownloadCompleteDialog> CreateCompleteDialog() override;
    std::unique_ptr<ILoginDialog> CreateLoginDialog(bool ownedByExplorer) override;
    std::optional<QRect> FrontProgressWindowRect() const override { return std::nullopt; }
    QRect MainWindowRect() const override { return {}; }
    QRect ScreenRect() const override { return {}; }
    bool IsLogTabVisible() const override { return false; }
    TDownloadFileData* UpdateWindowDownload() override { return nullptr; }
};

// Never null: the installed services (core/ServiceHost.h), or TNoWindowEngineMainWindowServices.
IEngineMainWindowServices* EngineMainWindowServices();
