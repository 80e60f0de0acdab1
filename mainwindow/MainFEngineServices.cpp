// What the download list, its records and engines ask of the main window beyond the list view and the
// message box: the properties window, the windows a download opens for itself, the completion's save
// dialog and recycle bin, and the FTP folder download's question and linked downloads.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include "core/ExtFunc.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/DownloadWindows.h"
#include "engine/list/LinkParameters.h"
#include "mainwindow/MainF.h"
#include "mainwindow/listview/LogPanel.h"

namespace {

// A filter written as "description|patterns|description|patterns" in the form the file dialog takes;
// "*.*" stands for every file, with or without an extension.
QString FileDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QStringList entries;
    for (int index = 0; index + 1 < parts.size(); index += 2) {
        QString patterns = parts[index + 1];
        patterns.replace(';', ' ');
        if (patterns.trimmed() == "*.*")
            patterns = QStringLiteral("*");
        entries << parts[index] + " (" + patterns + ")";
    }
    return entries.join(";;");
}

} // namespace

// ---- the properties window ----

int TMainForm::ShowPropertiesDialog(TDownloadFileData& record, const QString& proposedName)
{
    IAddDownloadWindows* windows = AddDownloadWindows();
    return windows ? windows->ShowDownloadProperties(record, proposedName, false) : int(mrCancel);
}

void TMainForm::ShowPropertiesWindow(TDownloadFileData& record)
{
    if (IAddDownloadWindows* windows = AddDownloadWindows())
        windows->ShowDownloadProperties(record, QString(), true);
}

bool TMainForm::ShowDownloadProperties(int downloadID)
{
    TDownloadFileData* record = List && downloadID > 0 ? List->FindByID(downloadID) : nullptr;
    if (!record)
        return false;
    record->ShowPropertiesDialog();
    return true;
}

// ---- the windows a download opens for itself ----

std::unique_ptr<IDownloadProgressWindow> TMainForm::CreateProgressWindow(TDownloadFileData& record)
{
    IDownloadWindows* windows = DownloadWindows();
    return windows ? windows->CreateProgressWindow(record) : nullptr;
}

std::unique_ptr<IDownloadCompleteDialog> TMainForm::CreateCompleteDialog()
{
    IDownloadWindows* windows = DownloadWindows();
    return windows ? windows->CreateCompleteDialog() : nullptr;
}

std::unique_ptr<ILoginDialog> TMainForm::CreateLoginDialog(bool ownedByExplorer)
{
    IDownloadWindows* windows = DownloadWindows();
    return windows ? windows->CreateLoginDialog(ownedByExplorer) : nullptr;
}

void TMainForm::ShowLoginDialog(TDownloadFileData& record)
{
    record.ShowLoginDialog(QString());
}

void TMainForm::NoteProgressWindowInFront(QObject* watched)
{
    // Every widget that is shown passes here: only the progress windows themselves count.
    if (!watched->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && widget->objectName() == QLatin1String("DownloadProgressForm"))
        FrontProgressWindow = widget;
}

std::optional<QRect> TMainForm::FrontProgressWindowRect() const
{
    if (FrontProgressWindow && FrontProgressWindow->isVisible())
        return FrontProgressWindow->frameGeometry();
    return std::nullopt;
}

bool TMainForm::IsLogTabVisible() const
{
    return LogPanel && LogPanel->isVisible();
}

// ---- the update check ----

bool TMainForm::IsNewVersionSetupURL(const QString& url) const
{
    return !UpdateURL.isEmpty() && url == UpdateURL;
}

TDownloadFileData* TMainForm::UpdateWindowDownload()
{
    return UpdateCheckJob ? UpdateCheckJob() : nullptr;
}

// ---- completion ----

QString TMainForm::AskSaveFileName(const QString& proposal, const QString& filter,
                                   const QString& defaultExtension)
{
    QFileDialog dialog(this, QString(), QFileInfo(proposal).path(), FileDialogFilter(filter));
    dialog.setObjectName("CompletionSaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(defaultExtension);
    dialog.selectFile(QFileInfo(proposal).fileName());
    // Asked from inside a completing engine: the timer frees no engine while the dialog is open.
    ++OpenMessageDialogs;
    const int result = dialog.exec();
    --OpenMessageDialogs;
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TMainForm::RecycleDownload(int downloadID)
{
    // Asked while the download completes inside its engine's handler: the list changes once that is over.
    QTimer::singleShot(0, this, [this, downloadID] {
        if (List && List->FindByID(downloadID))
            List->DeleteDownloads(QString::number(downloadID) + ' ', true, false);
    });
}

// ---- FTP folder downloads ----

int TMainForm::AskFolderDownload(const QString& url, bool& dontAsk)
{
    // The box starts unticked; ticking it clears `ask`.
    bool ask = true;
    const int answer = ShowMessageDialog({.Kind = mkQuestion,
                                          .Title = InterfaceText(4, 14099),
                                          .Text = FormatMessageText(InterfaceText(7, 20122), url),
                                          .Seconds = 50,
                                          .Buttons = QStringLiteral("REPLACE RENAME CANCEL"),
                                          .DefaultButton = QStringLiteral("REPLACE"),
                                          .YesCaption = InterfaceText(3, 13056),
                                          .RenameCaption = InterfaceText(3, 13055),
                                          .CheckBoxCaption = InterfaceText(7, 20123),
                                          .DontAsk = &ask});
    dontAsk = !ask;
    return answer;
}

// The folder download calls both from its listing, which may run inside a socket's handler; the
// additions (each may ask about a duplicate) and the removal follow, in this order, once the event loop is
// free, for the folder download as it is found again then.
void TMainForm::AddLinkedDownloads(TDownloadFileData* record, const QStringList& urls, bool allFromFolder)
{
    if (!record)
        return;
    QTimer::singleShot(0, this, [this, id = record->ID, urls, allFromFolder] {
        if (TDownloadFileData* folder = List ? List->FindByID(id) : nullptr)
            folder->AddLinkedDownloads(urls, allFromFolder);
    });
}

void TMainForm::DeleteOwnDownload(TDownloadFileData* record)
{
    if (!record)
        return;
    QTimer::singleShot(0, this, [this, id = record->ID] {
        if (List && List->FindByID(id))
            List->DeleteDownloads(QString::number(id) + ' ', false, false);
    });
}

QString TMainForm::GetPageFolder(TDownloadFileData* record)
{
    return record ? record->GetPageFolder() : QString();
}
