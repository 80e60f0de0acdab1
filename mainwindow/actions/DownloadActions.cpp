/*
 * Registers the main window's download commands with the action list and carries them out. A
 * command pairs an execute rule with an optional update rule, which sets the enabled state and
 * often the caption from the current selection. Execute rules read the selected IDs, look up the
 * records, filter them by state and hand the remaining IDs to the download list as text. Several
 * commands turn to history rows while the history is shown. Update and execute rules test the same
 * states and must be changed together, since one enables what the other then processes.
 */
#include "mainwindow/actions/DownloadActions.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QTabBar>
#include <QTableView>

#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/AddDownloadWindow.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/listview/LogPanel.h"

namespace {

using TSender = TMainActionList::TSender;

// "Start all (3)": the base caption with the count, or the base alone when there is none.
QString Counted(const QString& base, int count)
{
    return count > 0 ? base + " (" + QString::number(count) + ')' : base;
}

bool InBin(const TDownloadFileData& record)
{
    return record.NodeID == kRecycleBinNodeID;
}

// A waiting download does not count as stopped; the start rules add it separately when Ctrl and
// Shift are both held.
bool IsStopped(const TDownloadFileData& record)
{
    return record.State == dsPaused || record.State == dsError;
}

bool InProgress(const TDownloadFileData& record)
{
    return record.State == dsDownloading || record.State == dsWaiting;
}

void SetCaption(QAction& action, const QString& caption, const QString& hint)
{
    action.setText(caption);
    action.setToolTip(hint);
}

} // namespace

// The IDs 4 and 7 become "4 7 ", with the trailing blank kept; an empty list gives an empty text.
QString IDText(const QList<int>& ids)
{
    QString text;
    for (int id : ids)
        text += QString::number(id) + ' ';
    return text;
}

// The registered rules capture this object and it holds the window and action list by reference,
// so it must stay at its address and outlive the use of its actions.
TDownloadActions::TDownloadActions(IDownloadActionsHost& form, TMainActionList& actions,
                                   TActionSelection selection)
    : Selection(std::move(selection)), Form(form), Actions(actions)
{
    Register();
}

void TDownloadActions::Register()
{
    const auto add = [this](const char* name, std::function<void(TSender)> execute,
                            void (TDownloadActions::*update)(QAction&)) {
        // A null member pointer becomes an empty update rule rather than a call through null. The
        // new action is returned so that a shortcut can be chained onto it.
        return Actions.Add(
            name, std::move(execute),
            update ? TMainActionList::TUpdateRule([this, update](QAction& a) { (this->*update)(a); })
                   : TMainActionList::TUpdateRule());
    };
    add(
        "StartAction", [this](TSender) { ExecuteStart(); }, &TDownloadActions::UpdateStart);
    add(
        "PauseAction", [this](TSender) { ExecutePause(); }, &TDownloadActions::UpdatePause);
    // The sender decides whether files go too: a user's trigger passes true, while other senders
    // pass false, just as the delete-with-file command does.
    add(
        "DeleteAction", [this](TSender sender) { ExecuteDelete(sender == TMainActionList::ByUser); },
        &TDownloadActions::UpdateDelete)
        ->setShortcut(QKeySequence::Delete);
    add(
        "DeleteWithFileAction", [this](TSender) { ExecuteDelete(false); },
        &TDownloadActions::UpdateDeleteWithFile)
        ->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    add(
        "RedownloadAction", [this](TSender) { ExecuteRedownload(); }, &TDownloadActions::UpdateRedownload);
    add(
        "RestoreDeletedAction",
        [this](TSender) {
            // Of a mixed selection just the rows in the recycle bin are restored. UpdateRestore
            // looks at the first row alone, so the filter has to be here.
            QList<int> inBin;
            for (TDownloadFileData* record : List()->SelectedRecords(IDText(Selected())))
                if (InBin(*record))
                    inBin << record->ID;
            List()->RestoreDeleted(IDText(inBin));
        },
        &TDownloadActions::UpdateRestore);
    add(
        "PropertiesAction", [this](TSender) { ExecuteProperties(); }, &TDownloadActions::UpdateProperties)
        ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    add(
        "DownloadScreenAction", [this](TSender) { ExecuteDownloadScreen(); }, nullptr);
    add(
        "AddNewSectionAction", [this](TSender) { ShownDownload()->AddSection(); },
        &TDownloadActions::UpdateAddSection);
    add(
        "RemoveSectionAction", [this](TSender) { ExecuteRemoveSection(); },
        &TDownloadActions::UpdateRemoveSection);
    add(
        "StartAllAction", [this](TSender) { StartAll(); }, &TDownloadActions::UpdateStartAll);
    add(
        "StopAllAction", [this](TSender) { StopAll(); }, &TDownloadActions::UpdateStopAll);
    add(
        "DeleteAllDownloadedAction", [this](TSender) { ExecuteDeleteAllDownloaded(); },
        &TDownloadActions::UpdateDeleteAllDownloaded);
    add(
        "ExitAction", [this](TSender) { Form.ExitActionExecute(); }, nullptr);
}

// The list is fetched anew on each call and may be null, so its pointer is not cached in this
// class.
TDownloadFileList* TDownloadActions::List() const
{
    return DownloadFileList();
}

QString TDownloadActions::MenuText(int id) const
{
    return InterfaceText(lsMainMenu, id);
}

// Without a list the selection counts as empty. Callers rely on this: an ID returned here means
// that the list existed at that moment.
QList<int> TDownloadActions::Selected() const
{
    return List() && Selection.SelectedIDs ? Selection.SelectedIDs() : QList<int>();
}

// The records are looked up from the IDs on every call, so a rule gets the states as they are now.
// The result is empty when there is no list or when the selection lies wholly in the recycle bin.
std::vector<TDownloadFileData*> TDownloadActions::Usable() const
{
    std::vector<TDownloadFileData*> usable;
    if (!List())
        return usable;
    for (TDownloadFileData* record : List()->SelectedRecords(IDText(Selected())))
        if (!InBin(*record))
            usable.push_back(record);
    return usable;
}

TDownloadFileData* TDownloadActions::FirstSelected() const
{
    const QList<int> ids = Selected();
    // The list needs no null check here, because Selected returns no IDs without one. The lookup
    // can still give null for an ID whose record is gone.
    return ids.isEmpty() ? nullptr : List()->FindByID(ids.first());
}

// True also means that the list exists, which lets callers use it without another check.
bool TDownloadActions::DownloadsShown() const
{
    return List() && !Form.IsHistoryShown();
}

// ---- start, pause, download again ----

void TDownloadActions::UpdateStart(QAction& action)
{
    const QList<int> ids = Selected();
    const std::vector<TDownloadFileData*> usable =
        DownloadsShown() ? Usable() : std::vector<TDownloadFileData*>();
    // ExecuteStart reads the same key pair. If the two differed, the command could be enabled for
    // waiting downloads that it then leaves out.
    const bool waitingToo = IsCtrlPressed() && IsShiftPressed();
    const auto startable = [&](const TDownloadFileData* r) {
        return IsStopped(*r) || (waitingToo && r->State == dsWaiting);
    };
    const bool anyStartable = std::any_of(usable.begin(), usable.end(), startable);
    const bool anyComplete =
        std::any_of(usable.begin(), usable.end(), [](auto* r) { return r->State == dsComplete; });
    // This caption depends on a selection of exactly one row: with 500 bytes loaded and a
    // ResumeMode other than 1 it is text 11099, with 0 bytes it is 11021.
    const TDownloadFileData* only = ids.size() == 1 ? FirstSelected() : nullptr;
    if (only && only->DownloadedSize > 0 && only->ResumeMode != 1)
        SetCaption(action, MenuText(11099), MenuText(11199));
    else
        SetCaption(action, MenuText(11021), MenuText(11121));
    // This comes last so that it overrides the captions above. With nothing to start but something
    // complete, the command downloads again; one paused and one complete download together keep
    // the start caption, and just the paused one is started.
    if (!anyStartable && anyComplete)
        SetCaption(action, MenuText(11038), MenuText(11038));
    action.setEnabled(anyStartable || anyComplete);
}

void TDownloadActions::ExecuteStart()
{
    const bool waitingToo = IsCtrlPressed() && IsShiftPressed();
    QList<int> startable;
    // A single waiting download sets this for the whole batch. With paused 4 and waiting 7
    // selected and both keys held, the list gets "4 7 " and true; without the keys it gets "4 "
    // and false.
    bool startNow = false;
    for (TDownloadFileData* record : Usable()) {
        if (IsStopped(*record) || (waitingToo && record->State == dsWaiting)) {
            startable << record->ID;
            startNow = startNow || record->State == dsWaiting;
        }
    }
    if (startable.isEmpty()) {
        // ExecuteRedownload takes no argument, so the wish to keep the old file travels through
        // this member. It is reset right after the call, so that the download-again command itself
        // does not inherit it.
        RedownloadKeepsOldFile = true;
        ExecuteRedownload();
        RedownloadKeepsOldFile = false;
        return;
    }
    // A collected ID proves that the list was there, so no null check is needed.
    List()->StartDownloads(IDText(startable), startNow, false);
    if (Selection.Reselect)
        Selection.Reselect(startable);
}

void TDownloadActions::UpdatePause(QAction& action)
{
    const std::vector<TDownloadFileData*> usable = Usable();
    action.setEnabled(std::any_of(usable.begin(), usable.end(), [](auto* r) { return InProgress(*r); }));
}

void TDownloadActions::ExecutePause()
{
    // Waiting downloads are collected along with the running ones; the stopped and finished ones
    // of a mixed selection are passed over.
    QList<int> running;
    for (TDownloadFileData* record : Usable())
        if (InProgress(*record))
            running << record->ID;
    List()->PauseByIDs(IDText(running));
    if (Selection.Reselect)
        Selection.Reselect(running);
}

void TDownloadActions::UpdateRedownload(QAction& action)
{
    // Each update also puts the flag back to its resting value, so a later plain download-again
    // starts from false.
    RedownloadKeepsOldFile = false;
    if (Form.IsHistoryShown()) {
        action.setEnabled(Form.SelectedHistoryRecords().size() == 1);
        return;
    }
    const std::vector<TDownloadFileData*> usable =
        DownloadsShown() ? Usable() : std::vector<TDownloadFileData*>();
    action.setEnabled(
        std::any_of(usable.begin(), usable.end(), [](auto* r) { return r->State == dsComplete; }));
}

// A history row's link goes to a new add-download window, which may add it at once where the settings say
// so.
void TDownloadActions::ExecuteRedownload()
{
    // The row count is checked again although the update rule enables the command for one row
    // only, because ExecuteStart also leads here and the selection may have changed.
    if (Form.IsHistoryShown()) {
        const QList<const THistoryFileData*> records = Form.SelectedHistoryRecords();
        if (records.size() == 1)
            OpenAddWindowFor(*records.first(), true);
        return;
    }
    if (!List())
        return;
    QList<int> complete;
    for (TDownloadFileData* record : Usable())
        if (record->State == dsComplete)
            complete << record->ID;
    List()->DownloadAgain(IDText(complete), RedownloadKeepsOldFile);
    if (Selection.Reselect)
        Selection.Reselect(complete);
}

// ---- the whole list ----

void TDownloadActions::UpdateStartAll(QAction& action)
{
    // A missing list counts as zero: the command is disabled and the caption carries no number.
    const int paused = List() ? List()->GetPausedCount() : 0;
    action.setEnabled(paused > 0);
    action.setText(Counted(MenuText(11041), paused));
}

// A stop of everything keeps the queue suspended until this update has run once, so that nothing starts
// while the downloads are still pausing.
void TDownloadActions::UpdateStopAll(QAction& action)
{
    TDownloadFileList* list = List();
    // This pass lifts the suspension and shows the command disabled without a count; the next
    // update counts again. As nothing else in this class lifts it, the update has to run after a
    // stop.
    if (list && list->QueueSuspended) {
        list->QueueSuspended = false;
        action.setEnabled(false);
        action.setText(MenuText(11042));
        return;
    }
    const int running = list ? list->GetInProgressCount(true) : 0;
    action.setEnabled(running > 0);
    action.setText(Counted(MenuText(11042), running));
}

void TDownloadActions::StartAll()
{
    if (List())
        List()->QueueAll(false, false);
}

void TDownloadActions::StopAll()
{
    QString paused;
    if (List())
        List()->PauseAll(false, false, paused);
    // The window is told even when there is no list, since the stop was asked for either way.
    Form.TreatConnectionAsUp();
}

void TDownloadActions::UpdateDeleteAllDownloaded(QAction& action)
{
    const int complete = List() ? List()->GetCompleteCount() : 0;
    action.setEnabled(complete > 0);
    action.setText(Counted(MenuText(11043), complete));
}

void TDownloadActions::ExecuteDeleteAllDownloaded()
{
    // Any answer other than 6 leaves the list untouched.
    if (Form.ShowMessageDialog({.Kind = mkQuestion,
                                .Title = InterfaceText(lsGeneralMessages, 13054),
                                .Text = InterfaceText(lsUserMessages, 14057),
                                .Seconds = 30,
                                .Buttons = "YES NO",
                                .DefaultButton = "YES"}) != 6)
        return;
    // The list is fetched after the question, as it may have gone while the dialog was open.
    if (List())
        List()->MoveOrphansToDeleted(false);
}

// ---- delete and restore ----

void TDownloadActions::UpdateDelete(QAction& action)
{
    if (Form.IsHistoryShown()) {
        action.setEnabled(!Form.SelectedHistoryRecords().isEmpty());
        return;
    }
    // The first selected row alone decides. ExecuteDelete works on all usable rows, so bin rows
    // further down the selection are skipped there rather than here.
    const TDownloadFileData* first = List() ? FirstSelected() : nullptr;
    action.setEnabled(first && !InBin(*first));
}

// Rows in the recycle bin are included, unlike in Usable, so callers that must not touch them have
// to filter. A missing list, a missing selection callback and a shown history all give an empty
// result.
QList<TDownloadFileData*> SelectedDownloads(bool historyShown, const std::function<QList<int>()>& ids)
{
    QList<TDownloadFileData*> records;
    TDownloadFileList* list = DownloadFileList();
    if (!list || historyShown || !ids)
        return records;
    for (TDownloadFileData* record : list->SelectedRecords(IDText(ids())))
        records << record;
    return records;
}

bool DownloadFileExists(const TDownloadFileData& record)
{
    const QString& target = record.TargetPath;
    // A finished "a.zip" is looked for under that name, an unfinished one as "a.zip.KVF". The
    // empty target is ruled out first, since it would otherwise become a search for a file called
    // ".KVF". A folder of the same name does not count.
    return !target.isEmpty() && QFileInfo(record.State == dsComplete ? target : target + ".KVF").isFile();
}

void TDownloadActions::UpdateDeleteWithFile(QAction& action)
{
    if (Form.IsHistoryShown()) {
        const QList<const THistoryFileData*> records = Form.SelectedHistoryRecords();
        action.setEnabled(!records.isEmpty() && QFileInfo(records.first()->FileName).isFile());
        return;
    }
    const TDownloadFileData* first = List() ? FirstSelected() : nullptr;
    action.setEnabled(first && DownloadFileExists(*first) && !InBin(*first));
}

// The user's delete moves the downloads into the recycle bin; with Ctrl or Shift held, or from the delete
// key's and the delete-with-files command's call, their files go as well.
void TDownloadActions::ExecuteDelete(bool bySender)
{
    // Ctrl and Alt together cancel the command before anything is read or asked.
    if (IsCtrlPressed() && IsAltPressed())
        return;
    // The keys are read before the question opens, so releasing them during it does not change
    // whether files go. Shift is read a second time at the end, for the choice between trash and
    // final deletion.
    const bool withFiles = IsCtrlPressed() || IsShiftPressed() || !bySender;
    if (Form.IsHistoryShown()) {
        DeleteHistoryRecords(withFiles);
        return;
    }
    if (!DownloadsShown())
        return;
    QList<int> ids;
    bool fileFound = false;
    for (TDownloadFileData* record : Usable()) {
        ids << record->ID;
        // The search stops at the first file found. The result just picks the wording of the
        // question; it does not decide whether files are deleted.
        if (withFiles && !fileFound && !record->TargetPath.isEmpty())
            fileFound =
                QFile::exists(record->State == dsComplete ? record->TargetPath : record->TargetPath + ".KVF");
    }
    // The order matters: an empty selection must not raise a question, and the list is checked
    // after the question because it may have gone while that was open.
    if (ids.isEmpty() || !ConfirmDelete(int(ids.size()), fileFound) || !List())
        return;
    // The question was open a while: a download deleted or put into the recycle bin meanwhile is left alone,
    // so that its files are not deleted on an answer given for it as it was.
    ids.removeIf([this](int id) {
        const TDownloadFileData* record = List()->FindByID(id);
        return !record || InBin(*record);
    });
    if (ids.isEmpty())
        return;
    // The selection is emptied before the deletion, so that the rows about to go are no longer
    // selected when the list changes.
    if (Selection.Reselect)
        Selection.Reselect({});
    // Shift still held after the question deletes the files for good instead of putting them in the trash.
    List()->DeleteDownloads(IDText(ids), false, withFiles, withFiles && IsShiftPressed());
}

bool TDownloadActions::ConfirmDelete(int count, bool fileFound)
{
    T3RKRegistry* store = Form.Registry();
    // The hint is shown while this setting is empty. It is written before the dialog opens, so
    // another delete during the dialog does not show the hint again. Without a settings store
    // there is no hint.
    if (store && store->ReadSetting("DeleteShiftInfo").isEmpty()) {
        store->WriteSetting("DeleteShiftInfo", "1");
        Form.ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                                .Text = InterfaceText(lsUserMessages, 14272),
                                .Seconds = 30});
    }
    TProgrammOptions* options = ProgrammOptions();
    // Missing options count as consent, just like a switched-off question.
    if (!options || !options->IAskWhenDelete)
        return true;
    // Two facts choose the text: three downloads with a file found give 14092, one download
    // without a file gives 14080.
    const int question = fileFound ? (count == 1 ? 14091 : 14092) : (count == 1 ? 14080 : 14081);
    bool ask = options->IAskWhenDelete;
    const int answer =
        Form.ShowMessageDialog(DontAskAgainQuestion(InterfaceText(lsUserMessages, question), &ask));
    // The options are fetched again because the dialog ran in between. The choice about asking
    // again is stored whatever the answer was, so it also holds after a refusal.
    if (ProgrammOptions())
        ProgrammOptions()->IAskWhenDelete = ask;
    return answer == 6;
}

// The records are copied before the question: the shown history may be read again while it is open.
void TDownloadActions::DeleteHistoryRecords(bool withFiles)
{
    THistoryRecordList records;
    bool fileFound = false;
    for (const THistoryFileData* record : Form.SelectedHistoryRecords()) {
        records.push_back(std::make_unique<THistoryFileData>(*record));
        // A file is looked for only when files are to be deleted, so a plain delete gets question
        // 14097 even if the file exists.
        fileFound = fileFound || (withFiles && QFileInfo(record->FileName).isFile());
    }
    if (records.empty())
        return;
    if (TProgrammOptions* options = ProgrammOptions(); options && options->IAskWhenDelete) {
        bool ask = options->IAskWhenDelete;
        const int answer = Form.ShowMessageDialog(
            DontAskAgainQuestion(InterfaceText(lsUserMessages, fileFound ? 14100 : 14097), &ask));
        if (ProgrammOptions())
            ProgrammOptions()->IAskWhenDelete = ask;
        if (answer != 6)
            return;
    }
    THistoryInterface* history = HistoryInterface();
    // The checks run left to right, so the records are deleted before the view is looked at. If
    // the user left the history during the question, the deletion still happens and just the
    // refill is skipped.
    if (!history || !history->DeleteRecords(records, withFiles) || !Form.IsHistoryShown())
        return;
    // The records are read again before the table is filled from them; the reverse order would
    // show the deleted rows.
    Form.FillHistoryView(QString(), true);
    Form.FillHistoryListView();
    if (QTableView* view = Form.HistoryListView()) {
        view->horizontalHeader()->setSortIndicatorShown(false);
        // After the refill a row position may belong to another record, so the old selection is
        // dropped.
        view->clearSelection();
    }
}

// Offered for a download in the recycle bin; while the bin is shown it stays in sight, disabled.
void TDownloadActions::UpdateRestore(QAction& action)
{
    // The first row decides. A paused download selected in an ordinary category hides the command;
    // an empty selection in the bin leaves it visible but disabled.
    const TDownloadFileData* first = DownloadsShown() ? FirstSelected() : nullptr;
    const bool inBin = first && InBin(*first);
    action.setVisible(inBin || Form.ShowingCategory() == kRecycleBinNodeID);
    action.setEnabled(inBin);
}

// ---- properties and windows ----

void TDownloadActions::UpdateProperties(QAction& action)
{
    if (Form.IsHistoryShown()) {
        action.setEnabled(Form.SelectedHistoryRecords().size() == 1);
        return;
    }
    const TDownloadFileData* first = List() ? FirstSelected() : nullptr;
    action.setEnabled(first && !InBin(*first));
}

// A new download of the history row's link with its description, non-modal. The properties command also
// proposes the folder the file went to and always shows the window.
void TDownloadActions::OpenAddWindowFor(const THistoryFileData& record, bool silentAllowed)
{
    TAddDownloadRequest request;
    request.URL = record.URL;
    request.Description = record.Description;
    request.AllowSilentAdd = silentAllowed;
    // The folder path comes without a closing slash, so one is added: "/data/files/a.zip" proposes
    // "/data/files/".
    if (!silentAllowed && !record.FileName.isEmpty())
        request.SaveFolder = QFileInfo(record.FileName).absolutePath() + '/';
    if (TLinkIntake* intake = Form.LinkIntake())
        intake->OpenAddDownloadWindow(request);
}

void TDownloadActions::ExecuteProperties()
{
    if (Form.IsHistoryShown()) {
        const QList<const THistoryFileData*> records = Form.SelectedHistoryRecords();
        if (records.size() == 1)
            OpenAddWindowFor(*records.first(), false);
        return;
    }
    const QList<int> ids = Selected();
    if (!DownloadsShown() || ids.isEmpty())
        return;
    // Several downloads go to the group editor as one ID text; a single one is looked up and gets
    // its own window.
    if (ids.size() > 1) {
        List()->EditGroupProperties(IDText(ids));
        return;
    }
    if (TDownloadFileData* record = List()->FindByID(ids.first()))
        Form.ShowPropertiesWindow(*record);
}

void TDownloadActions::ExecuteDownloadScreen()
{
    // This command has no update rule and so is never disabled here; the checks for a shown list
    // and a selected record have to be made on execution.
    if (!DownloadsShown())
        return;
    if (TDownloadFileData* record = FirstSelected())
        record->ShowProgressForm(false);
}

// ---- sections of the download whose log is shown ----

TDownloadFileData* ShownSelectedDownload(const TLogPanel* log, bool historyShown,
                                         const QList<int>& selectedIDs)
{
    TDownloadFileList* list = DownloadFileList();
    if (!list || !log || historyShown)
        return nullptr;
    // The panel's ID may belong to a download that is no longer listed, which gives null. With 7
    // in the log, a selection of 4 and 7 returns 7, while 4 and 9 return null, so a section
    // command cannot change a download outside the selection.
    TDownloadFileData* shown = list->FindByID(log->ShownID());
    return shown && selectedIDs.contains(shown->ID) ? shown : nullptr;
}

TDownloadFileData* TDownloadActions::ShownDownload() const
{
    return ShownSelectedDownload(Form.Log(), Form.IsHistoryShown(), Selected());
}

void TDownloadActions::UpdateAddSection(QAction& action)
{
    const TDownloadFileData* shown = ShownDownload();
    action.setEnabled(shown && shown->CanAddSection());
}

void TDownloadActions::UpdateRemoveSection(QAction& action)
{
    const TDownloadFileData* shown = ShownDownload();
    QString caption = InterfaceText(lsMainForm, 12137);
    const bool enabled = shown && shown->CanRemoveSection();
    if (enabled) {
        // A shown download implies that the log panel exists, so it is used without a check.
        const QTabBar* tabs = Form.Log()->Tabs();
        const int tab = tabs->currentIndex();
        // Tab 0 is the whole log, so section tabs are numbered from 1. On tab 2 the caption ends
        // in "#2"; on tab 0 with four tabs it names the last one, "#3".
        caption += " #" + QString::number(tab >= 1 ? tab : tabs->count() - 1);
    }
    action.setEnabled(enabled);
    action.setText(caption);
}

// The first tab holds the whole download's log: -1 closes the surplus sections.
void TDownloadActions::ExecuteRemoveSection()
{
    // Tab positions are one ahead of section indexes: tab 1 removes section 0 and tab 3 removes
    // section 2.
    if (TDownloadFileData* shown = ShownDownload())
        shown->RemoveSection(Form.Log()->Tabs()->currentIndex() - 1);
}
