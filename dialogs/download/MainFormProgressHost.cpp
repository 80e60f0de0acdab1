/*
 * Passes the requests of the progress windows on to the main window and its parts, naming a
 * download by its ID instead of a pointer. Most calls about one download go through Find, which
 * looks the ID up afresh, so a download removed in the meantime makes the call do nothing or
 * answer false. Form may be null, and the methods then return empty or neutral values, except that
 * OpenBannerURL and OpenDownloadedFile can still work through the shell.
 */
#include "dialogs/download/MainFormProgressHost.h"

#include "core/LogList.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/portal/BannerList.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/skins/MySkin.h"
#include "platform/Shell.h"

#include <QAction>
#include <QUrl>

// A result other than null also proves that Form is set, which is why callers use Form after a
// successful Find without testing it again.
TDownloadFileData* TMainFormProgressHost::Find(int downloadID) const
{
    return Form && Form->DownloadList() ? Form->DownloadList()->FindByID(downloadID) : nullptr;
}

void TMainFormProgressHost::ShowRandomBanner(QLabel* picture, const QString& extension, QString& clickURL)
{
    // Cleared first, so the caller does not keep the link of an earlier banner when there is no
    // banner list to ask.
    clickURL.clear();
    if (TBannerList* banners = Form ? Form->Banners() : nullptr)
        banners->ShowRandomBanner(picture, extension, nullptr, clickURL);
}

// The program knows no portal address: a banner without a page opens nothing.
void TMainFormProgressHost::OpenBannerURL(const QString& url)
{
    if (!url.isEmpty())
        ShellLauncher()->OpenUrl(QUrl(url));
}

bool TMainFormProgressHost::PreviewMediaDownload(int downloadID, bool checkOnly, QString& caption)
{
    caption.clear();
    // Note the order of arguments: the main window's method takes the caption before checkOnly.
    return Form && Form->PreviewMediaDownload(downloadID, caption, checkOnly);
}

void TMainFormProgressHost::ShowZipContents(int downloadID)
{
    if (TDownloadFileData* record = Find(downloadID))
        Form->ShowZipContents(*record);
}

void TMainFormProgressHost::RequestZipContents(int downloadID)
{
    // The lookup just checks that the download still exists; the main window receives the ID, not
    // the record.
    if (Find(downloadID))
        Form->RequestZipContents(downloadID);
}

bool TMainFormProgressHost::CanSearchMirrors(int downloadID)
{
    TDownloadFileData* record = Find(downloadID);
    // This asks the record alone. Whether there is a portal to search is tested in
    // FindMirrorsOnPortal.
    return record && record->CanReportToPortal(false);
}

void TMainFormProgressHost::FindMirrorsOnPortal(int downloadID)
{
    if (Find(downloadID) && Form->Portal())
        Form->Portal()->FindMirrorsOnPortal(downloadID);
}

void TMainFormProgressHost::ReadPortalComments(int downloadID)
{
    if (Find(downloadID) && Form->Portal())
        Form->Portal()->ReadPortalComments(downloadID);
}

void TMainFormProgressHost::ShowDownloadLog(int downloadID)
{
    if (!Find(downloadID))
        return;
    // The main window comes out of its minimized state and to the front before the download is
    // selected. Without a log panel the call ends there, with the download selected.
    Form->showNormal();
    Form->raise();
    Form->activateWindow();
    Form->SelectDownloadListItem(downloadID);
    if (TLogPanel* panel = Form->Log()) {
        Form->RevealLogPanel();
        panel->ShowLog(downloadID);
    }
}

void TMainFormProgressHost::SaveDownloadLog(int downloadID, const QString& fileName)
{
    TDownloadFileData* record = Find(downloadID);
    TLogPanel* panel = Form ? Form->Log() : nullptr;
    if (!record || !panel)
        return;
    // SaveLogToFile receives the text but no file name, so the panel's LogFileName is lent for
    // this one save. Without putting the old name back, the panel would keep the name chosen in
    // the progress window.
    const QString previous = panel->LogFileName;
    panel->LogFileName = fileName;
    panel->SaveLogToFile(TLogPanel::LogText(*std::as_const(*record).Log));
    panel->LogFileName = previous;
}

QString TMainFormProgressHost::DeleteCaption()
{
    // The caption is read from the action itself, so it matches the wording the main window
    // currently uses for the command.
    QAction* action =
        Form && Form->MainActionList() ? Form->MainActionList()->Action("DeleteAction") : nullptr;
    return action ? action->text() : QString();
}

bool TMainFormProgressHost::ConfirmDelete(const QString& title, const QString& text,
                                          const QString& checkCaption, bool& ask)
{
    // An answer of 6 confirms; other answers and a missing main window mean no. The dialog gets
    // the address of ask and can write the check box's state straight into the caller's variable.
    return Form && Form->ShowMessageDialog({.Kind = mkQuestion,
                                            .Title = title,
                                            .Text = text,
                                            .Seconds = 30,
                                            .Buttons = "YES NO",
                                            .DefaultButton = "YES",
                                            .CheckBoxCaption = checkCaption,
                                            .DontAsk = &ask}) == 6;
}

// The main window's timer deletes what waits here, after the progress window has closed.
void TMainFormProgressHost::QueueDelete(int downloadID, bool withFile)
{
    if (!Find(downloadID))
        return;
    // The IDs collect in one text, with a space after each: queuing 12 and then 15 on an empty
    // list gives "12 15 ".
    Form->PendingDeleteIDs += QString::number(downloadID) + ' ';
    Form->PendingDeleteFiles = withFile;
}

void TMainFormProgressHost::IgnoreClipboardText(const QString& text)
{
    if (TLinkIntake* intake = Form ? Form->LinkIntake() : nullptr)
        intake->LastClipboardURL = text;
}

QMenu* TMainFormProgressHost::IndicatorMenu()
{
    return Form ? Form->ProgressIndicatorMenu() : nullptr;
}

TProgressFormLook TMainFormProgressHost::Look()
{
    TProgressFormLook look;
    if (!Form)
        return look;
    // The cast assigns just the base part of the result; the picture lists are added below, and
    // stay empty without a skin.
    static_cast<TProgressWindowLook&>(look) = Form->ProgressWindowLook();
    if (const TMySkin* skin = Form->Skin()) {
        // Pictures are appended in index order, so an index into the skin's list picks the same
        // picture in the copy.
        for (int i = 0; i < skin->Lists.ListViewPopupMenuImageList.Count(); ++i)
            look.PopupPictures << skin->Lists.ListViewPopupMenuImageList.Icon(i);
        for (int i = 0; i < skin->Lists.ButtonsImageList.Count(); ++i)
            look.ButtonPictures << skin->Lists.ButtonsImageList.Icon(i);
    }
    return look;
}

void TMainFormProgressHost::OpenDownloadedFile(const QString& path, const QString& sourceURL)
{
    // Without a main window the shell opens the file directly, and sourceURL is not used.
    if (Form)
        Form->OpenDownloadedFile(path, sourceURL);
    else
        ShellOpenDocument(path);
}

void TMainFormProgressHost::EnableTrayCompleteHintOnce()
{
    if (Form)
        Form->EnableTrayCompleteHintOnce();
}

void TMainFormProgressHost::ShowHelpContents()
{
    if (Form)
        Form->MainActionList()->Execute(QStringLiteral("ContentsAction"));
}
