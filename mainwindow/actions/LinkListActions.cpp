/*
 * Connects the window's link-list commands to file dialogs and to the import and export functions
 * of the engine. The constructor registers each action with a handler and an updater that decides
 * when it is enabled. Imports pass the chosen files on to the link lists or the part-file import.
 * An export asks for a file, then writes either downloads or history rows, depending on which of
 * them the window shows, and reports the count.
 */
#include "mainwindow/actions/LinkListActions.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/DownloadListExport.h"
#include "engine/list/HistoryExport.h"
#include "engine/list/LinkParameters.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "mainwindow/tray/MainFDropBasket.h"

namespace {

// Past this many part files one import ignores the rest.
constexpr int MaxPartFileImports = 20;

const char* const ImportFilter =
    "Plain URLs text file (*.txt);;Plain URLs + Descriptions text file (*.txtd);;"
    "URLs list file (*.lst *.urls);;Descript.ion file (*.ion);;All files (*)";
const char* const ExportFilter =
    "Plain URLs text file (*.txt);;Plain URLs + Descriptions text file (*.txtd);;"
    "URLs list file (*.urls);;List file (*.lst);;HTML file (*.htm);;All files (*)";

// The selection as the list's bulk operations take it: each ID followed by one blank.
QString IDText(const QList<int>& ids)
{
    // IDs 3 and 17 give "3 17 "; no IDs give an empty text, which ExportDownloads relies on to
    // notice an empty selection.
    QString text;
    for (int id : ids)
        text += QString::number(id) + ' ';
    return text;
}

} // namespace

// The handlers and updaters capture `this`, so the object must stay alive and in place for as long
// as the actions can be triggered or updated.
TLinkListActions::TLinkListActions(ILinkListActionsHost& form, TMainFormLinkLists& lists,
                                   TMainActionList& actions)
    : Form(form), Lists(lists)
{
    using TSender = TMainActionList::TSender;
    const auto listUsable = [this](QAction& action) {
        action.setEnabled(DownloadFileList() && !Form.IsHistoryShown());
    };
    actions.Add(
        "AddGroupAction", [this](TSender) { Lists.AddGroupAction(); },
        [this](QAction& action) { action.setEnabled(Lists.Windows != nullptr); });
    QAction* basket = actions.Add(
        "DropIndicatorAction", [this](TSender) { Lists.DropBasket().DropIndicatorExecute(); },
        [this](QAction& action) {
            action.setEnabled(Lists.Windows != nullptr);
            action.setChecked(Lists.DropBasket().Shown());
        });
    // Without this Qt ignores the setChecked call in the updater, and the action would never show
    // whether the basket is open.
    basket->setCheckable(true);
    actions.Add(
        "ImportAction", [this](TSender) { ImportExecute(); }, listUsable);
    actions.Add(
        "ImportKVFFilesAction", [this](TSender) { ImportKVFFilesExecute(); }, listUsable);
    actions.Add(
        "ExportSelectedAction", [this](TSender) { ExportExecute(true); },
        [this](QAction& action) {
            action.setEnabled(Form.IsHistoryShown() ? !Form.SelectedHistoryRecords().isEmpty()
                                                    : !Form.SelectedDownloadIDs().isEmpty());
        });
    actions.Add(
        "ExportAllAction", [this](TSender) { ExportExecute(false); },
        [this](QAction& action) {
            action.setEnabled(Form.IsHistoryShown() ? !Form.ShownHistoryRecords().isEmpty()
                                                    : DownloadFileList() && DownloadFileList()->Count() > 0);
        });
}

// Blocks until the dialog is closed, while events go on being handled. Callers therefore have to
// look up the list and the selection again afterwards.
QStringList TLinkListActions::ChooseFiles(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

void TLinkListActions::ImportExecute()
{
    // The folder name is simply appended, so DataFolder has to end with a separator.
    QFileDialog dialog(Form.Window(), InterfaceText(lsMainForm, 12062), Form.DataFolder() + "lists",
                       ImportFilter);
    dialog.setObjectName("ImportOpenDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("txt");
    const QStringList files = ChooseFiles(dialog);
    // The list is asked for after the dialog, since the action's enabled state was settled before
    // it opened.
    if (!files.isEmpty() && DownloadFileList())
        Lists.ParseUrlList(files.first(), QString(), QString(), false);
}

void TLinkListActions::ImportKVFFilesExecute()
{
    const QString folder = ProgrammOptions() ? ProgrammOptions()->DefaultSaveFolder : QString();
    QFileDialog dialog(Form.Window(), InterfaceText(lsMainForm, 12069).replace("%1", ".KVF"), folder,
                       "Kelvane files (*.KVF)");
    dialog.setObjectName("ImportOpenDialog");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDefaultSuffix("KVF");
    int imported = 0;
    // The dialog runs once, before the first round. Only successful imports count towards the
    // limit: of 25 chosen files with 5 failures among them, the other 20 are all imported.
    for (const QString& file : ChooseFiles(dialog))
        if (imported < MaxPartFileImports && DownloadFileList() && ImportPartFile(file))
            ++imported;
}

void TLinkListActions::ExportExecute(bool selectedOnly)
{
    // Exports start in the "lists" folder until one dialog has been accepted. After that no folder
    // is given and Qt picks the start; a cancelled dialog changes nothing.
    const QString folder = ExportFolderSet ? QString() : Form.DataFolder() + "lists";
    QFileDialog dialog(Form.Window(), InterfaceText(lsMainForm, selectedOnly ? 12060 : 12061), folder,
                       ExportFilter);
    dialog.setObjectName("ExportSaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("txt");
    const QStringList files = ChooseFiles(dialog);
    if (files.isEmpty())
        return;
    ExportFolderSet = true;
    const QString file = files.first();
    // The name decides the format, not the chosen filter: "a.htm", "a.HTML" and "a.xhtml" all
    // become pages. A name typed without a suffix gets "txt" from the dialog and is written as
    // text.
    const bool html = QFileInfo(file).suffix().toLower().contains("htm");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The list or the history rows may have changed while the dialog was open: what to write is taken now.
    const int count = Form.IsHistoryShown() ? ExportHistory(file, html, selectedOnly)
                                            : ExportDownloads(file, html, selectedOnly);
    // Each override cursor needs exactly one restore, so no return may come between the two calls.
    // It is taken back before the message, which would otherwise show the wait cursor.
    QApplication::restoreOverrideCursor();
    if (count <= 0)
        Form.ShowMessageDialog({.Kind = mkWarning,
                                .Title = InterfaceText(lsGeneralMessages, 13053),
                                .Text = InterfaceText(lsMainForm, 12064),
                                .Seconds = 30});
    else
        Form.ShowMessageDialog(
            {.Title = InterfaceText(lsGeneralMessages, 13051),
             .Text = InterfaceText(lsMainForm, 12063).replace("%1", QString::number(count)),
             .Seconds = 30});
}

int TLinkListActions::ExportDownloads(const QString& file, bool html, bool selectedOnly)
{
    TDownloadFileList* list = DownloadFileList();
    const QString ids = selectedOnly ? IDText(Form.SelectedDownloadIDs()) : QString();
    // An empty selection has the same empty text as a full export, so it is turned away here and
    // never reaches the exporters as if the whole list were meant.
    if (!list || (selectedOnly && ids.isEmpty()))
        return 0;
    return html ? ExportAsHtml(*list, file, ids, Form.ProgramFolder() + "html.htm", list->FileName)
                : ExportAsText(*list, file, ids);
}

int TLinkListActions::ExportHistory(const QString& file, bool html, bool selectedOnly)
{
    // Without a selection this covers the rows now shown, which is also what enables the action.
    const QList<const THistoryFileData*> records =
        selectedOnly ? Form.SelectedHistoryRecords() : Form.ShownHistoryRecords();
    return html ? ExportHistoryAsHtml(records, file, Form.ProgramFolder() + "html.htm",
                                      InterfaceText(lsMainForm, 12110))
                : ExportHistoryAsText(records, file);
}
