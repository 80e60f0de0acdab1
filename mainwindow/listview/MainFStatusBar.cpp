/*
 * Fills the status bar's panels, hints and sections picture from the current selection, and turns
 * clicks on the bar into opened addresses or a menu. The constructor hooks the bar's callbacks and
 * an action whose update handler runs Update, which picks between history, one download, several,
 * or none. Update leaves state for later calls: SectionsID names the download whose sections may
 * be painted, Bar.Tag 1 says that the first panel holds a clickable address, and StatusHint is
 * copied into the bar's hints. StatusSecond limits the sums over the selection, the active count
 * and the speed to one run per timer second.
 */
#include "mainwindow/listview/MainFStatusBar.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QUrl>

#include "core/ExtFunc.h"
#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/DownloadFile.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/listview/DownloadListFormat.h"
#include "mainwindow/listview/MainStatusBar.h"
#include "mainwindow/portal/MainFPortal.h"
#include "platform/Shell.h"

namespace {

constexpr int kLinkLength = 100;
constexpr int kLinkZoneMargin = 10;

// Addresses from a download (its link and the referer a browser gave) open in the browser; anything
// else (a local path, another scheme) is not handed to the desktop.
bool IsWebAddress(const QString& address)
{
    // An address without a scheme gives an empty string here and is refused too.
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps";
}

void OpenWebAddress(const QString& address)
{
    if (IsWebAddress(address))
        ShellOpenDocument(address);
}

} // namespace

TMainFormStatusBar::TMainFormStatusBar(TMainForm& form, TMainActionList& actions, TMainStatusBar& bar)
    : Form(form), Bar(bar)
{
    // The callbacks keep this pointer, so the object has to live as long as the bar may call them.
    Bar.SectionsPaintBox()->Source = [this] { return SectionsPicture(); };
    Bar.UpdateHints = [this] { UpdateHints(); };
    Bar.Clicked = [this](const QPoint& at) { Click(at); };
    // The command itself is empty; the work hangs on the update handler, which the action list
    // runs.
    QAction* update = actions.Add(
        QStringLiteral("UpdateStatusBarAction"), [](TMainActionList::TSender) {},
        [this](QAction&) { Update(); });
    // The action is no command of any menu; its own hint is what the bar shows beyond its panels.
    update->setText(QStringLiteral("p"));
    update->setToolTip(QStringLiteral("p"));
}

QString TMainFormStatusBar::Text(int id) const
{
    return Form.InterfaceText(lsMainForm, id);
}

TDownloadFileData* TMainFormStatusBar::Selected(int id) const
{
    // The result can be null, so callers test it before use.
    return Form.DownloadList() ? Form.DownloadList()->FindByID(id) : nullptr;
}

bool TMainFormStatusBar::ShowsSections(const TDownloadFileData& record) const
{
    // SectionsPicture reads the engine, hence the test for one. Update, ShowOneDownload and
    // SectionsPicture all ask this same question, which keeps the panel's width and its picture in
    // step.
    return !Form.IsHistoryShown() && record.State == dsDownloading && record.Engine &&
           record.PendingFileName.isEmpty();
}

// The link shown is the one in use (a mirror's, perhaps), without its password.
QString TMainFormStatusBar::LinkText(const TDownloadFileData& record) const
{
    // Masking comes first, so it works on the whole address and not on a shortened one.
    // ClickOnLink measures this same text; a different one in the panel would shift the click
    // zones.
    return DownloadListFormat::ShortenMiddle(DownloadListFormat::MaskedURL(record.GetCurrentURL()),
                                             kLinkLength);
}

void TMainFormStatusBar::Update()
{
    if (!Form.DownloadList())
        return;
    if (Form.IsHistoryShown()) {
        UpdateForHistory();
        return;
    }
    // The portal counts as an empty selection, whatever is still selected in the list.
    const QList<int> ids = Form.IsPortalShown() ? QList<int>() : Form.SelectedDownloadIDs();
    // Must be compared before StatusSecond is overwritten in the next line.
    const bool everySecond = Form.TimerTag != StatusSecond;
    StatusSecond = Form.TimerTag;
    // A single ID without a record leaves this null and is then treated like no selection.
    TDownloadFileData* only = ids.size() == 1 ? Selected(ids.first()) : nullptr;
    if (only) {
        ShowOneDownload(only);
    } else if (ids.size() > 1) {
        // The link mark goes at once, but the summary waits for the next second; until then the
        // panel keeps its earlier text.
        Bar.Tag = 0;
        if (everySecond)
            ShowSelectionSummary(ids);
    } else {
        Bar.Tag = 0;
        Bar.SetPanelText(0, Form.IsPortalShown() ? Form.Portal()->StatusPanelText() : QString());
        StatusHint = Form.IsPortalShown() ? QString() : Text(12039);
    }
    // Clearing SectionsID makes SectionsPicture return an empty picture, even if a paint is still
    // under way.
    if (!only || !ShowsSections(*only)) {
        SectionsID = 0;
        Bar.SetPanelWidth(TMainStatusBar::SectionsPanel, 0);
        Bar.ShowSectionsBar(false);
    }
    ShowCounts(everySecond);
    // Copied last, because the branches above settle the hint.
    Bar.Hints[0] = StatusHint;
}

// The history's rows: the selected record's address, or the number and size of the selected records.
void TMainFormStatusBar::UpdateForHistory()
{
    // Shares StatusSecond with Update, so switching between list and history within one second
    // does not add another run of the sums.
    const bool everySecond = Form.TimerTag != StatusSecond;
    StatusSecond = Form.TimerTag;
    const QList<const THistoryFileData*> records = Form.SelectedHistoryRecords();
    Bar.Tag = records.size() == 1 ? 1 : 0;
    StatusHint = records.size() > 1 ? QString() : Text(12039);
    if (records.size() == 1) {
        Bar.SetPanelText(0, DownloadListFormat::MaskedURL(records.first()->URL));
    } else if (records.size() > 1 && everySecond) {
        qint64 size = 0;
        // A negative size counts as zero: 100, -1 and 50 give 150.
        for (const THistoryFileData* record : records)
            size += std::max<qint64>(record->Size, 0);
        const bool bytes = Form.Options() && Form.Options()->IUseByteSizes;
        Bar.SetPanelText(0, FormatMessageText(Text(12038), QString::number(records.size()),
                                              DownloadListFormat::FormatSize(size, 2, 1, bytes)));
    } else if (records.isEmpty()) {
        Bar.SetPanelText(0, QString());
    }
    SectionsID = 0;
    Bar.SetPanelWidth(TMainStatusBar::SectionsPanel, 0);
    Bar.ShowSectionsBar(false);
    ShowCounts(everySecond);
    Bar.Hints[0] = StatusHint;
}

void TMainFormStatusBar::ShowOneDownload(TDownloadFileData* record)
{
    Bar.Tag = 1;
    const bool sections = ShowsSections(*record);
    if (sections) {
        // SectionsPicture delivers data only while the selected ID equals this one.
        SectionsID = record->ID;
        Bar.SetPanelWidth(TMainStatusBar::SectionsPanel, TMainStatusBar::SectionsPanelWidth);
        Bar.ShowSectionsBar(true);
    }
    StatusHint = Text(12039);
    QString text = LinkText(*record);
    // One space on each side of the label is part of the format: DrawLinkText cuts the text apart
    // by it, and ClickOnLink measures label and referer with the same space between them.
    if (!record->Referer.isEmpty())
        text += ' ' + Bar.RefererLabel + ' ' + record->Referer;
    // A changed text usually means another download, so its sections are repainted as well; with
    // the same text nothing is redrawn here.
    if (text != Bar.PanelText(0)) {
        Bar.SetPanelText(0, text);
        if (sections)
            Bar.SectionsPaintBox()->update();
    }
}

void TMainFormStatusBar::ShowSelectionSummary(const QList<int>& ids)
{
    qint64 size = 0;
    qint64 downloaded = 0;
    for (const int id : ids)
        if (const TDownloadFileData* record = Selected(id)) {
            size += std::max<qint64>(record->Size, 0);
            downloaded += record->DownloadedSize;
        }
    const bool bytes = Form.Options() && Form.Options()->IUseByteSizes;
    // Whole percent, cut off: 999 of 1000 gives 99. A total of zero gives 0 and avoids the
    // division.
    const qint64 percent = size > 0 ? downloaded * 100 / size : 0;
    StatusHint.clear();
    Bar.SetPanelText(0, FormatMessageText(Text(12037), QString::number(ids.size()),
                                          DownloadListFormat::FormatSize(size, 2, 1, bytes),
                                          DownloadListFormat::FormatSize(downloaded, 2, 1, bytes),
                                          QString::number(percent) + '%'));
}

void TMainFormStatusBar::ShowCounts(bool everySecond)
{
    // Needs a list; Update has returned before this point when there is none.
    TDownloadFileList& list = *Form.DownloadList();
    if (everySecond) {
        Form.ActiveCount = list.GetActiveCount();
        // A negative total is shown as zero; 2048 becomes 2.0.
        const double speed = std::max(0, list.GetTotalSpeed()) / 1024.0;
        Bar.SetPanelText(TMainStatusBar::SpeedPanel, DownloadListFormat::FormatFloat(Text(12034), speed));
    }
    // The active count is the one kept from the last timer second, while waiting and paused are
    // counted anew on each call. Setting an unchanged text costs no repaint.
    Bar.SetPanelText(3, QString::number(Form.ActiveCount));
    Bar.SetPanelText(4, QString::number(list.GetWaitingCount()));
    Bar.SetPanelText(5, QString::number(list.GetPausedCount()));
}

void TMainFormStatusBar::UpdateHints()
{
    // Panels 3, 4 and 5 take the texts 12031, 12032 and 12033, each filled with the number the
    // panel shows.
    for (const int panel : {3, 4, 5})
        Bar.Hints[panel] = FormatMessageText(Text(12028 + panel), Bar.PanelText(panel));
    // Computed afresh, since the panel's own text can be up to a second old.
    if (TDownloadFileList* list = Form.DownloadList())
        Bar.Hints[TMainStatusBar::SpeedPanel] =
            DownloadListFormat::FormatFloat(Text(12034), std::max(0, list->GetTotalSpeed()) / 1024.0);
    Bar.Hints[0] = StatusHint;
}

// A click on the track bar's panel gives the track bar the focus; any other acts as a double click.
void TMainFormStatusBar::Click(const QPoint& at)
{
    QWidget* trackBar = Form.findChild<QWidget*>(QStringLiteral("SpeedTrackBar"));
    if (trackBar && trackBar->isVisible() && Bar.PanelAt(at.x()) == TMainStatusBar::TrackBarPanel) {
        trackBar->setFocus();
        return;
    }
    DoubleClick(at);
}

void TMainFormStatusBar::DoubleClick(const QPoint& at)
{
    // Panels other than the link and the speed do nothing, nor does -1, a point beyond the last
    // panel.
    const int panel = Bar.PanelAt(at.x());
    if (panel == 0) {
        ClickOnLink(at.x());
    } else if (panel == TMainStatusBar::SpeedPanel) {
        if (auto* menu = Form.findChild<QMenu*>(QStringLiteral("SpeedModePopupMenu")))
            menu->popup(QCursor::pos());
    }
}

// The link zone is the shown link plus a margin; right of it, as far as the label and the referer go,
// the referer opens.
void TMainFormStatusBar::ClickOnLink(int x)
{
    if (Form.IsHistoryShown()) {
        const QList<const THistoryFileData*> records = Form.SelectedHistoryRecords();
        // Tag is tested besides the selection, because the selection may have changed since the
        // panel was last filled.
        if (records.size() == 1 && Bar.Tag == 1 && x < Bar.TextEnd())
            OpenWebAddress(records.first()->URL);
        return;
    }
    const QList<int> ids = Form.SelectedDownloadIDs();
    if (ids.size() != 1 || Bar.Tag != 1 || x >= Bar.TextEnd())
        return;
    TDownloadFileData* record = Selected(ids.first());
    if (!record)
        return;
    const QFontMetrics metrics = Bar.fontMetrics();
    // With a link 300 pixels wide, x below 310 opens the link; if label and referer take 150 more,
    // x from 310 to 459 opens the referer. The TextEnd test above still cuts off points right of
    // the text.
    const int linkZone = metrics.horizontalAdvance(LinkText(*record)) + kLinkZoneMargin;
    if (x < linkZone) {
        // The full address is opened, not the masked and shortened text on display.
        OpenWebAddress(record->GetCurrentURL());
        return;
    }
    const QString referer = record->Referer;
    if (!referer.isEmpty() && x < linkZone + metrics.horizontalAdvance(Bar.RefererLabel + ' ' + referer))
        OpenWebAddress(referer);
}

void TMainFormStatusBar::RepaintSectionsIfSelected(int downloadID)
{
    if (downloadID == SectionsID && Bar.SectionsPaintBox()->isVisible())
        Bar.SectionsPaintBox()->update();
}

TSectionsPicture TMainFormStatusBar::SectionsPicture() const
{
    TSectionsPicture picture;
    const QList<int> ids = Form.SelectedDownloadIDs();
    // The selection is read again at paint time. If it has moved on since Update set SectionsID,
    // the picture stays empty until the next update.
    TDownloadFileData* record = ids.size() == 1 && ids.first() == SectionsID ? Selected(SectionsID) : nullptr;
    // The cast gives null for an engine of another type, which also leaves the picture empty.
    const auto* engine =
        record && ShowsSections(*record) ? dynamic_cast<TDownloadFile*>(record->Engine.get()) : nullptr;
    if (!engine)
        return picture;
    picture.Shown = true;
    picture.TotalSize = engine->TotalSize();
    picture.Entries = engine->Table.Entries;
    // Ranges are added only for an active ZIP whose directory is known; otherwise they keep their
    // default.
    if (const TZIP* zip = record->Zip.get(); zip && zip->Active && zip->Mode == TZIP::DirectoryKnown)
        picture.ZipRanges = zip->Ranges;
    return picture;
}
