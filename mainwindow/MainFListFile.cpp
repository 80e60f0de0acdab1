// Replacing the download list by another list file (the File menu's new and open list commands).
#include <QFileInfo>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/listview/LogPanel.h"
#include "platform/ProcessFileLock.h"

bool TMainForm::ReplaceDownloadList(const QString& path, bool empty)
{
    if (!List || Destroyed || path.isEmpty())
        return false;
    const QString previous = List->FileName;
    if (ListView)
        ListView->clearSelection();
    // Nothing may keep a record of the old list: the views let go first, windows look records up by ID.
    LogPanel->ShowLog(0);
    LogPanel->SetList(nullptr);
    ListModel->SetList(nullptr);
    // The old list is written as it goes, so nothing of it is lost; its lock goes with it.
    List = nullptr;
    Program.FreeDownloadList();
    const QString refusal = OpenReplacementList(path, empty);
    if (!refusal.isEmpty())
        OpenReplacementList(previous, false);
    FillDownloadListView();
    RecountCategories = true;
    // Told once the previous list is in place again: the message waits on the event loop.
    if (!refusal.isEmpty())
        ShowMessageDialog({.Kind = mkError,
                           .Title = InterfaceText(lsGeneralMessages, 13052),
                           .Text = refusal,
                           .Seconds = 30});
    return refusal.isEmpty();
}

QString TMainForm::OpenReplacementList(const QString& path, bool empty)
{
    QString refusal;
    // An empty list written over a file another process works on would destroy that list. The check
    // comes before any list exists: a list object writes itself when it goes, wherever it points.
    if (empty) {
        TProcessFileLock probe;
        if (probe.TryLock(path) == TProcessFileLock::Held)
            refusal = FormatMessageText(InterfaceText(lsUserMessages, 14417), path);
    }
    if (refusal.isEmpty()) {
        List = Program.CreateDownloadList();
        ListModel->SetList(List);
        LogPanel->SetList(List);
        if (empty && !List->Save(path))
            refusal = FormatMessageText(InterfaceText(lsUserMessages, 14416), path);
        else if (!List->SetFileName(path))
            refusal = List->ListInUseText();
    }
    if (refusal.isEmpty() || !List)
        return refusal;
    ListModel->SetList(nullptr);
    LogPanel->SetList(nullptr);
    List = nullptr;
    Program.FreeDownloadList();
    return refusal;
}
