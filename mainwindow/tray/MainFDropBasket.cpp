/*
 * Keeps the floating basket in step with the main window and carries out what the user does on it.
 * The form's timer calls Feed, which makes or frees the basket and redraws it from
 * RunningDownloads. In the other direction the basket calls back through the host interface for
 * its look, the queue, commands on a download and dropped text. Making goes through Create and
 * hiding through Free. A hidden basket lives on in Retired until it can be destroyed outside its
 * own handlers. Options, skin, graph and lists belong to the form, so nearly all methods ask for
 * them again and accept null.
 */
#include "mainwindow/tray/MainFDropBasket.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/intake/MainFLinkHost.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/intake/NotAFileDialogs.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/skins/MySkin.h"
#include "mainwindow/skins/SkinnedMenus.h"
#include "mainwindow/toolbar/TimeSpeedInd.h"
#include "mainwindow/tray/MainFTray.h"

// Both references are kept for the object's whole life, so the form and the lists must outlive it.
TMainFormDropBasket::TMainFormDropBasket(TMainForm& form, TMainFormLinkLists& lists)
    : Form(form), Lists(lists)
{
}

// Asked afresh each time, because the result can be null; Create uses it unchecked, so its callers
// test it first.
ILinkListWindows* TMainFormDropBasket::Windows() const
{
    return Lists.Windows;
}

TMainFormDropBasket::~TMainFormDropBasket() = default;

// Walks the view's rows rather than the list, which gives the user's sort order. A waiting
// download passes the early count test but is not reported, so the result can be empty although
// the count is above zero.
std::vector<TRunningDownload> TMainFormDropBasket::RunningDownloads() const
{
    std::vector<TRunningDownload> running;
    const TDownloadListModel* model = Form.ListViewModel();
    // The count is kept as downloads change state: with none downloading or waiting the rows are not
    // looked at.
    if (!model || !model->DownloadList() || model->DownloadList()->GetInProgressCount(true) == 0)
        return running;
    // The walk ends as soon as the tenth running download is found, so a long list is not read to
    // its end.
    for (int row = 0; model && row < model->rowCount() && running.size() < 10; ++row) {
        const TDownloadFileData* record = model->RecordAt(row);
        if (!record || record->State != dsDownloading)
            continue;
        // A download with no file name yet is shown under the last part of its URL: a path ending
        // in /files/b.zip gives b.zip.
        const QString name = record->SaveAs.isEmpty() ? QFileInfo(record->URL).fileName() : record->SaveAs;
        running.push_back(
            {name, record->Size, record->DownloadedSize, record->Speed, record->ID, record->Sheduled != 0});
    }
    return running;
}

// Started stays false while the windows, options or store are absent, so the stored choice is read
// at the first tick that finds all three.
void TMainFormDropBasket::Feed()
{
    TProgrammOptions* options = Form.Options();
    T3RKRegistry* store = Form.Registry();
    if (!Windows() || !options || !store)
        return;
    const std::vector<TRunningDownload> running = RunningDownloads();
    // The stored setting counts only once. Later ticks leave the basket as the user or the
    // automatic mode put it.
    if (!Started) {
        Started = true;
        if (store->ReadSetting("ShowBasket") != "No")
            Create();
    }
    // The automatic mode overrules the stored setting: with nothing running, a basket made just
    // above is freed again in the same tick. Waiting downloads do not keep it open, since only
    // running ones are listed.
    if (options->UseAutoShowHideForFloatingWindow) {
        if (!running.empty() && !BasketWindow)
            Create();
        else if (running.empty() && BasketWindow)
            Free();
    }
    if (BasketWindow)
        BasketWindow->Redraw(running, Form.SpeedGraph() ? Form.SpeedGraph()->GetScale() : 0);
}

// Needs Windows() to be non-null. The basket is marked for skinned menus and drawn once before it
// is shown, so it appears with its contents and not blank until the next tick.
void TMainFormDropBasket::Create()
{
    BasketWindow = Windows()->CreateDropBasket(*this);
    TSkinnedMenus::Mark(BasketWindow->Window());
    BasketWindow->Redraw(RunningDownloads(), Form.SpeedGraph() ? Form.SpeedGraph()->GetScale() : 0);
    BasketWindow->Window()->show();
}

// The move leaves BasketWindow null at once, so Shown() is false and a new basket can be made
// while the old one still waits in Retired.
void TMainFormDropBasket::Free()
{
    if (!BasketWindow)
        return;
    BasketWindow->Window()->hide();
    // The basket may be asking from one of its own event handlers, so it goes once that has returned; it is
    // held here meanwhile, so that it also goes when this side ends first and the call never comes.
    Retired.push_back(std::move(BasketWindow));
    Form.FreeDropBasket = true;
}

// A hidden basket is left hidden and takes the new skin when it is next made.
void TMainFormDropBasket::Remake()
{
    if (!BasketWindow || !Windows())
        return;
    Free();
    // After the old basket is gone, so that the new one finds the placement the old one wrote.
    QTimer::singleShot(0, this, [this] {
        // Retired is emptied here because the main timer may not have ticked yet, and the old
        // basket must be destroyed before Create runs. The test after it covers a basket made, or
        // windows lost, since the call was queued.
        Retired.clear();
        if (!BasketWindow && Windows())
            Create();
    });
}

bool TMainFormDropBasket::ReuseSiteExplorerForUrl(const QString& url)
{
    return TMainFormLinkHost(Form).ReuseSiteExplorerForUrl(url);
}

bool TMainFormDropBasket::IsSiteExplorerListView(const QObject* source) const
{
    const ISiteExplorerWindow* explorer = Form.MadeSiteExplorer();
    return explorer && explorer->IsFileList(source);
}

void TMainFormDropBasket::SiteExplorerAddUrls()
{
    if (ISiteExplorerWindow* explorer = Form.MadeSiteExplorer())
        explorer->AddURLs();
}

// The automatic mode has to go before the switch takes effect; otherwise the next Feed would undo
// it, for example by freeing a basket shown while nothing runs. Any answer but yes leaves both the
// mode and the basket alone.
void TMainFormDropBasket::DropIndicatorExecute()
{
    TProgrammOptions* options = Form.Options();
    T3RKRegistry* store = Form.Registry();
    if (!Windows() || !options || !store)
        return;
    if (options->UseAutoShowHideForFloatingWindow) {
        const int answer = Form.ShowMessageDialog({.Kind = mkQuestion,
                                                   .Title = Form.InterfaceText(lsGeneralMessages, 13054),
                                                   .Text = Form.InterfaceText(lsUserMessages, 14250),
                                                   .Seconds = 30,
                                                   .Buttons = "YES NO",
                                                   .DefaultButton = "YES"});
        if (answer != mrYes || !Form.Options())
            return;
        options->UseAutoShowHideForFloatingWindow = false;
        options->SaveOptions();
    }
    // Tested after the question, so the switch acts on the basket as it is now, even if a tick
    // made or freed it while the question was open.
    if (BasketWindow) {
        store->WriteSetting("ShowBasket", "No");
        Free();
    } else {
        store->WriteSetting("ShowBasket", QString());
        Create();
        Form.raise();
    }
}

int TMainFormDropBasket::TimerSeconds() const
{
    return Form.TimerTag;
}

// The main timer hands the text to the link import on its next tick.
void TMainFormDropBasket::TakeDroppedText(int kind, const QString& text)
{
    // A valid URL is first offered to the open not-a-file dialogs. If one takes it, the link
    // import never sees it. Anything else, plain text included, goes on below.
    if (TURL(text.trimmed()).Valid && Form.NotAFileDialogRegister().PassUrl(text.trimmed()))
        return;
    // The kind is written in front of the text, so kind 1 with "abc" is stored as "1abc". There is
    // one slot: a second drop before the tick replaces the first.
    Form.ClipboardText = QString::number(kind) + text;
}

void TMainFormDropBasket::ShowMinimizeAction()
{
    TMainFormLinkHost(Form).ShowMinimizeAction();
}

// Splits the tray menu's names at the basket command: names up to and including it fill the first
// list, later ones the second. Empty or unknown names are skipped.
void TMainFormDropBasket::TrayMenuActions(QList<QAction*>& before, QList<QAction*>& after)
{
    TMainActionList* list = Form.MainActionList();
    QList<QAction*>* target = &before;
    for (const QString& name : TMainFormTray::MenuActions) {
        QAction* action = list && !name.isEmpty() ? list->Action(name) : nullptr;
        if (action)
            *target << action;
        // Tested by name and not by action, so the split happens even when the action itself was
        // not found.
        if (name == QLatin1String("DropIndicatorAction"))
            target = &after;
    }
}

// An index outside the skin's list, or no skin at all, gives an empty icon, so callers can pass a
// computed index unchecked.
QIcon TMainFormDropBasket::StatePicture(int index) const
{
    const TMySkin* skin = Form.Skin();
    if (skin && index >= 0 && index < skin->Lists.StatesImageList.Count())
        return skin->Lists.StatesImageList.Icon(index);
    return {};
}

// Without a skin the graph is still filled in and the colours and pictures keep their defaults.
TBasketLook TMainFormDropBasket::Look() const
{
    TBasketLook look;
    if (const TTimeSpeedIndicator* graph = Form.SpeedGraph()) {
        int scale = 0;
        look.Graph = graph->GetGraph(scale);
        look.GraphSize = look.Graph.size();
    }
    const TMySkin* skin = Form.Skin();
    if (!skin)
        return look;
    look.TransparentColor = skin->TransparentColor;
    look.InfoColor = skin->IndicatorInfoColor;
    look.BackgroundColor = skin->BasketBackgroundColor;
    look.NullSpeedColor = skin->BasketNullSpeedColor;
    look.HighlightedColor = skin->BasketHighlitedColor;
    look.TextColor = skin->IndicatorTextColor;
    look.TextShadowColor = skin->IndicatorTextHighlightColor;
    look.ButtonColor = skin->BasketBackgroundButtonColor;
    look.Cart.load(skin->WorkFile("cart_ind.bmp"));
    // The speed modes' pictures follow picture 24; an older skin has only the one at 19.
    const int mode = Form.Options() ? Form.Options()->SpeedMode : 0;
    // With 24 pictures every mode shows number 19. With 27, mode 2 shows number 26, while mode 3
    // would be past the end and gives an empty icon.
    look.TopButton = StatePicture(skin->Lists.StatesImageList.Count() < 25 ? 19 : 24 + mode);
    look.BottomButton = StatePicture(18);
    return look;
}

std::vector<TQueuedDownload> TMainFormDropBasket::QueueSnapshot() const
{
    std::vector<TQueuedDownload> queued;
    TPausedErrorQueueFileInfoArray snapshot;
    if (!Form.GetQueueSnapshot(snapshot))
        return queued;
    // Bounded by both the count and the real number of slots. A slot with ID 0 ends the list, so
    // nothing after it is read.
    for (int i = 0; i < snapshot.Count && i < int(snapshot.Slots.size()); ++i) {
        const TPausedErrorQueueFileInfo& slot = snapshot.Slots[i];
        if (slot.ID == 0)
            break;
        queued.push_back(
            {slot.Name, slot.Size, slot.DownloadedSize, slot.State, slot.ID, StatePicture(int(slot.State))});
    }
    return queued;
}

// Returns true without a question when asking is switched off. The tick in the box is taken over
// whatever the answer was.
bool TMainFormDropBasket::AgreesToDelete()
{
    TProgrammOptions* options = Form.Options();
    if (!options || !options->IAskWhenDelete)
        return true;
    bool stopAsking = false;
    const int answer = Form.ShowMessageDialog({.Kind = mkQuestion,
                                               .Title = Form.InterfaceText(lsGeneralMessages, 13054),
                                               .Text = Form.InterfaceText(lsUserMessages, 14080),
                                               .Seconds = 30,
                                               .Buttons = "YES NO",
                                               .DefaultButton = "YES",
                                               .CheckBoxCaption = Form.InterfaceText(lsUserMessages, 14082),
                                               .CheckBox = &stopAsking});
    // The options may have gone with the program while the question was open.
    if (TProgrammOptions* after = Form.Options())
        after->IAskWhenDelete = !stopAsking;
    return answer == mrYes;
}

// Every command looks the download up by ID first, and again after a question.
void TMainFormDropBasket::RunOnDownload(int id, TBasketCommand command)
{
    TDownloadFileList* list = Form.DownloadList();
    TDownloadFileData* record = list ? list->FindByID(id) : nullptr;
    if (!record)
        return;
    // The list's commands take IDs as text, here a single one with a space after it: 17 becomes
    // "17 ".
    const QString ids = QString::number(id) + ' ';
    switch (command) {
    case TBasketCommand::ShowProgress:
    case TBasketCommand::ToggleProgress:
        record->ShowProgressForm(command == TBasketCommand::ToggleProgress);
        break;
    case TBasketCommand::Pause:
        list->PauseByIDs(ids);
        break;
    case TBasketCommand::Delete:
        // The question runs an event loop in which the list or the download can disappear, so both
        // are fetched again and the earlier record pointer is not used.
        if (AgreesToDelete() && (list = Form.DownloadList()) && list->FindByID(id))
            list->DeleteDownloads(ids, false, false);
        break;
    case TBasketCommand::Schedule:
        list->ToggleSchedule(id);
        break;
    // These two act on the record itself: the list's commands act on its selection, and a download
    // outside the shown category cannot be selected there.
    case TBasketCommand::CopyURL:
        // Remembered before the clipboard changes, so the link intake already knows this URL when
        // the change is noticed.
        if (Form.LinkIntake())
            Form.LinkIntake()->LastClipboardURL = record->URL;
        QGuiApplication::clipboard()->setText(record->URL);
        break;
    case TBasketCommand::Properties:
        record->ShowPropertiesDialog();
        break;
    // Waiting counts as running here: the button pauses a queued download, and starts one in any
    // other state.
    case TBasketCommand::StartOrPause:
        if (record->State == dsDownloading || record->State == dsWaiting)
            list->PauseByIDs(ids);
        else
            list->StartDownloads(ids, false, false);
        break;
    }
}

// The form takes the caption before the flag, the reverse of the order here.
bool TMainFormDropBasket::PreviewMediaDownload(int id, bool checkOnly, QString& caption)
{
    return Form.PreviewMediaDownload(id, caption, checkOnly);
}

// Empty when there is no action list or no action of that name.
QString TMainFormDropBasket::ActionCaption(const QString& action) const
{
    TMainActionList* list = Form.MainActionList();
    QAction* found = list ? list->Action(action) : nullptr;
    return found ? found->text() : QString();
}

void TMainFormDropBasket::NextSpeedMode()
{
    Form.SpeedModeToolButtonMouseUp(Qt::RightButton);
}

void TMainFormDropBasket::TemporaryStartStop()
{
    if (TMainActionList* list = Form.MainActionList())
        list->Execute(QStringLiteral("TemporaryStartStopAction"), TMainActionList::ByUser);
}

void TMainFormDropBasket::AddDownloadAction()
{
    if (TMainActionList* list = Form.MainActionList())
        list->Execute(QStringLiteral("AddDownloadAction"), TMainActionList::ByUser);
}

// Closing runs the basket command instead of calling Free directly, so it is handled like the
// user's own switch.
void TMainFormDropBasket::BasketClosed()
{
    if (TMainActionList* list = Form.MainActionList())
        list->Execute("DropIndicatorAction");
}
