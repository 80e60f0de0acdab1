/*
 * Creates, opens and saves under another name the program's download list, working through a host
 * interface that owns the list. A new or another list goes through a question, a file dialog and
 * the host's ReplaceDownloadList; saving as writes the current list itself. The dialogs run nested
 * event loops, so the list pointer is fetched again after them. A path is remembered for the next
 * start only once its switch or save has succeeded, and the lock member covers a file that was
 * saved as.
 */
#include "mainwindow/actions/ListFileActions.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/Reg3rk.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"

TListFileActions::TListFileActions(IListFileHost& form, TMainActionList& actions)
    : QObject(form.Window()), Form(form)
{
    // The handlers ignore the sender, so a command runs alike whoever triggers it. They capture
    // this object, which must live as long as the actions can fire.
    actions.Add("NewDListAction", [this](TMainActionList::TSender) { NewList(); });
    actions.Add("LoadListAction", [this](TMainActionList::TSender) { LoadList(); });
    actions.Add("SaveListAsAction", [this](TMainActionList::TSender) { SaveListAs(); });
}

QString TListFileActions::CurrentListFile() const
{
    // Without a list the name is empty, which StartFolder turns into the program's folder.
    return Form.DownloadList() ? Form.DownloadList()->FileName : QString();
}

bool TListFileActions::AskAbout(int questionId)
{
    const QString text =
        FormatMessageText(InterfaceText(lsUserMessages, questionId), QFileInfo(CurrentListFile()).fileName());
    // Only the result 6 lets the caller go on; any other one leaves the list as it is.
    return Form.ShowMessageDialog({.Kind = mkQuestion,
                                   .Title = InterfaceText(lsGeneralMessages, 13054),
                                   .Text = text,
                                   .Seconds = 30,
                                   .Buttons = "YES NO",
                                   .DefaultButton = "YES"}) == 6;
}

QString TListFileActions::StartFolder() const
{
    const QString current = CurrentListFile();
    return current.isEmpty() ? Form.ProgramFolder() : QFileInfo(current).absolutePath();
}

QString TListFileActions::ChooseFile(bool save, const QString& proposal)
{
    QFileDialog dialog(Form.Window());
    dialog.setObjectName(save ? QStringLiteral("SaveAsSaveDialog") : QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(save ? QStringLiteral("Download list (*.xml)")
                              : QStringLiteral("Download lists (*.xml)"));
    // A name typed without an extension gets one: "work" comes back as "work.xml".
    if (save)
        dialog.setDefaultSuffix(QStringLiteral("xml"));
    // The proposal may be a folder or a file. A folder is just opened; for "/home/u/a.xml" the
    // dialog opens "/home/u" with "a.xml" filled in.
    dialog.setDirectory(QFileInfo(proposal).isDir() ? proposal : QFileInfo(proposal).absolutePath());
    if (!QFileInfo(proposal).isDir())
        dialog.selectFile(QFileInfo(proposal).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

void TListFileActions::RememberList(const QString& path)
{
    // Without a settings store the path is not kept, and the command still counts as done.
    if (T3RKRegistry* store = Form.Registry())
        store->WriteSetting(QStringLiteral("DefaultDownloadList"), path);
}

void TListFileActions::NewList()
{
    if (!Form.DownloadList() || !AskAbout(14054))
        return;
    const QString path = ChooseFile(true, StartFolder());
    if (path.isEmpty() || !Form.DownloadList())
        return;
    // Given up before the switch, because a list keeps the lock of the file it is opened from, and
    // that may be the file held here.
    SavedAsLock.Unlock();
    if (Form.ReplaceDownloadList(path, true))
        RememberList(path);
}

void TListFileActions::LoadList()
{
    if (!Form.DownloadList() || !AskAbout(14055))
        return;
    const QString path = ChooseFile(false, StartFolder());
    if (path.isEmpty() || !Form.DownloadList())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A plain search for the tag anywhere in the content, not a parse. It runs before the current
    // list is touched; OpenList does not repeat it for its other callers.
    if (!file.readAll().contains("<DownloadList")) {
        Form.ShowMessageDialog({.Kind = mkWarning,
                                .Title = InterfaceText(lsGeneralMessages, 13053),
                                .Text = InterfaceText(lsUserMessages, 14056),
                                .Seconds = 30});
        return;
    }
    OpenList(path);
}

bool TListFileActions::OpenList(const QString& path)
{
    SavedAsLock.Unlock();
    if (!Form.ReplaceDownloadList(path, false))
        return false;
    RememberList(path);
    return true;
}

void TListFileActions::SaveListAs()
{
    if (!Form.DownloadList())
        return;
    const QString path = ChooseFile(true, CurrentListFile());
    TDownloadFileList* list = Form.DownloadList();
    if (path.isEmpty() || !list)
        return;
    // Copied before the save, since the failure branch below has to put the old name back.
    const QString previous = list->FileName;
    // Choosing the current file again is an ordinary save: no lock is probed and the remembered
    // path stays.
    if (path == previous) {
        list->Save();
        return;
    }
    if (HeldElsewhere(path))
        return;
    if (list->Save(path)) {
        // From here the list is written to the new path, so the lock moves there from any earlier
        // saved-as file.
        SavedAsLock.TryLock(path);
        RememberList(path);
        return;
    }
    // The list goes on being written where it was, not to a name it could not write.
    list->FileName = previous;
    Form.ShowMessageDialog({.Kind = mkError,
                            .Title = InterfaceText(lsGeneralMessages, 13052),
                            .Text = FormatMessageText(InterfaceText(lsUserMessages, 14416), path),
                            .Seconds = 30});
}

bool TListFileActions::HeldElsewhere(const QString& path)
{
    // A file locked by this object is no obstacle, so it is not probed.
    if (SavedAsLock.LockedPath() == path)
        return false;
    TProcessFileLock probe;
    // Only Held refuses the path. Any other result of the probe lets the save go on, and Save
    // itself then reports a file that cannot be written.
    if (probe.TryLock(path) != TProcessFileLock::Held)
        return false;
    Form.ShowMessageDialog({.Kind = mkError,
                            .Title = InterfaceText(lsGeneralMessages, 13052),
                            .Text = FormatMessageText(InterfaceText(lsUserMessages, 14417), path),
                            .Seconds = 30});
    return true;
}
