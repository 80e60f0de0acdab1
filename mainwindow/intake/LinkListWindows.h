#pragma once

#include "engine/list/DownloadState.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QObject;
class QWidget;

// One row of the caught-links window as the add-links action reads it after OK.
struct TCaughtRow {
    bool Marked = false;
    QString Href;
    QString Comment;
};

// The skin's pictures of the caught-links window: its tiles (0 and 1 the sort arrows, 2 the marked count,
// 3 the total, 4 and 5 the filter off and on) and the glyphs of its filter button and "more" label.
struct TCatchURLsPictures {
    QList<QIcon> Tiles;
    QIcon FilterGlyph;
    QIcon MoreGlyph;
};

// The caught-links window of one list in "urls.xml".
class ICatchURLsWindow {
public:
    virtual ~ICatchURLsWindow() = default;
    // Before Execute: the current skin's pictures.
    virtual void SetPictures(const TCatchURLsPictures& pictures) = 0;
    // Reads and deletes the file and shows the window modally: 1 OK, 2 Cancel; 2 at once without the file.
    // A countdown above 0 confirms the window by itself after that many seconds.
    virtual int Execute(int source, const QString& path, int countdownSeconds) = 0;
    virtual std::vector<TCaughtRow> Rows() const = 0;
    virtual bool AsMirrors() const = 0;
    virtual QString Referer() const = 0;
    virtual QString SaveToFolder() const = 0;
    virtual bool ConfirmedByTimer() const = 0;
};

// One link of a batch for the batch's add-download window.
struct TBatchLink {
    QString URL;
    QString Referer;
    QString SaveFolder;
    QString Description;
    QString Mirrors; // one URL a line
    // Added at once with the settings the window still holds from the previous link.
    bool ReuseSettings = false;
    bool LastOfBatch = true;
};

// The add-download window through which one batch becomes downloads.
class IBatchAddWindow {
public:
    virtual ~IBatchAddWindow() = default;
    // Shows the link modally (or adds it at once with ReuseSettings): 1 applied, else cancelled.
    virtual int ShowDownloadInfo(const TBatchLink& link) = 0;
    // The link last shown was not added (the user cancelled).
    virtual bool NotApplied() const = 0;
};

// One running download as the drop basket shows it.
struct TRunningDownload {
    QString Name;
    qint64 Size = 0; // 0 when unknown
    qint64 DownloadedSize = 0;
    int Speed = 0; // bytes per second
    int ID = 0;
    bool Scheduled = false;
};

// What the basket paints that the main window and its skin give: the speed graph's picture with its
// default size, the skin's colours (invalid: the basket's own) and pictures. The basket takes it at
// creation and with every redraw; a new basket is made after a change of skin.
struct TBasketLook {
    QImage Graph; // null until the graph has drawn
    QSize GraphSize;
    QImage Cart; // 21 x 18; null: none
    QColor TransparentColor, InfoColor, BackgroundColor, NullSpeedColor, HighlightedColor, TextColor,
        TextShadowColor, ButtonColor;
    QIcon TopButton, BottomButton; // the speed mode's picture; the start picture
};

// One paused, failed or queued download of the basket's start menu.
struct TQueuedDownload {
    QString Name;
    qint64 Size = 0;
    qint64 DownloadedSize = 0;
    TDownloadState State = dsPaused; // its number is also the index of its picture
    int ID = 0;
    QIcon Picture;
};

// What the basket's menus do to one download.
enum class TBasketCommand {
    ShowProgress,
    ToggleProgress,
    Pause,
    Delete,
    Schedule,
    CopyURL,
    Properties,
    StartOrPause
};

// What the drop basket needs of the main window.
class IDropBasketHost {
public:
    virtual ~IDropBasketHost() = default;
    virtual TBasketLook Look() const = 0;
    // The start menu's downloads, in the list's order.
    virtual std::vector<TQueuedDownload> QueueSnapshot() const = 0;
    // Acts on the download by ID; nothing when it is gone.
    virtual void RunOnDownload(int id, TBasketCommand command) = 0;
    // The caption of a main-window action, which the basket's download menu shows for the same command.
    virtual QString ActionCaption(const QString& action) const = 0;
    // Right button on the top button: the next speed mode; on the bottom one: stop or start the running
    // downloads for a while.
    virtual void NextSpeedMode() = 0;
    virtual void TemporaryStartStop() = 0;
    // Alt and the left button on the graph.
    virtual void AddDownloadAction() = 0;
    // Adds to the list the first items the basket menu copies (up to the basket's own command), and
    // the rest to the second.
    virtual void TrayMenuActions(QList<QAction*>& before, QList<QAction*>& after) = 0;
    // Seconds since the main timer started (the basket's fades count by them).
    virtual int TimerSeconds() const = 0;
    // Dropped text (kind 1) or HTML (kind 2), for the link import of the next timer tick.
    virtual void TakeDroppedText(int kind, const QString& text) = 0;
    // Shows or hides the main window.
    virtual void ShowMinimizeAction() = 0;
    // The user closed the basket.
    virtual void BasketClosed() = 0;
    // The media preview of a partly downloaded file. `checkOnly` answers only whether it can play now;
    // `caption` is the menu item's caption (empty: none offered).
    virtual bool PreviewMediaDownload(int /*id*/, bool /*checkOnly*/, QString& caption)
    {
        caption.clear();
        return false;
    }
    // A dropped link goes to an open site explorer that shows its site; false when none took it.
    virtual bool ReuseSiteExplorerForUrl(const QString&) { return false; }
    // Whether a drag comes from the site explorer's file list, whose chosen entries it then adds.
    virtual bool IsSiteExplorerListView(const QObject*) const { return false; }
    virtual void SiteExplorerAddUrls() {}
};

// The floating drop basket.
class IDropBasket {
public:
    virtual ~IDropBasket() = default;
    // Once a second: the running downloads (the first ten are shown) and the speed graph's scale (0: keep).
    virtual void Redraw(const std::vector<TRunningDownload>& running, int scale) = 0;
    virtual QWidget* Window() = 0;
};

// The windows of link lists, which live above the main window: the program block hands the main window
// one provider; without it lists of links are only logged.
class ILinkListWindows {
public:
    virtual ~ILinkListWindows() = default;
    // `ignoreClipboardText` is told what the window copies, which the clipboard monitor must not catch.
    virtual std::unique_ptr<ICatchURLsWindow>
    CreateCatchURLsWindow(QWidget* parent, std::function<void(const QString&)> ignoreClipboardText) = 0;
    // `unattended`: the window adds every link without showing itself (its list was confirmed by the
    // countdown).
    virtual std::unique_ptr<IBatchAddWindow> CreateBatchAddWindow(QWidget* parent, bool unattended) = 0;
    // The batch-URL generator: writes its addresses to the list file at `path` and answers 1, or 2 when
    // cancelled.
    virtual int RunAddGroupWindow(QWidget* parent, const QString& path) = 0;
    virtual std::unique_ptr<IDropBasket> CreateDropBasket(IDropBasketHost& host) = 0;
};
