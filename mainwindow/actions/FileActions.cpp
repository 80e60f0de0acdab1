#include "mainwindow/actions/FileActions.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include "core/ExtFunc.h"
#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/ProgramServices.h"
#include "mainwindow/actions/DownloadActions.h"
#include "mainwindow/intake/LinkIntake.h"
#include "platform/Shell.h"

namespace {

using TSender = TMainActionList::TSender;

bool IsAudioFile(const QString& path)
{
    static const QStringList audio = {".mp3", ".wav", ".wma", ".ogg", ".midi", ".asf", ".aac"};
    const int dot = path.lastIndexOf('.');
    return dot >= 0 && audio.contains(path.mid(dot).toLower());
}

} // namespace

TFileActions::TFileActions(IFileActionsHost& form, TMainActionList& actions,
                           std::function<QList<int>()> selectedIDs)
    : Form(form), Actions(actions), SelectedIDs(std::move(selectedIDs))
{
    Actions.Add(
        "CopyURLAction", [this](TSender) { ExecuteCopyURL(); },
        [this](QAction& action) { action.setEnabled(SelectedCount() > 0); });
    Actions.Add(
        "OpenFileAction", [this](TSender) { ExecuteOpenFile(); },
        [this](QAction& action) { UpdateOpenFile(action); });
    Actions.Add(
        "OpenFolderAction", [this](TSender) { ExecuteOpenFolder(); },
        [this](QAction& action) { action.setEnabled(SelectedCount() == 1); });
    const auto transfer = [this](bool move) {
        QList<int> ids;
        for (TDownloadFileData* record : Selected())
            if (record->State == dsComplete && record->NodeID != kRecycleBinNodeID)
                ids << record->ID;
        if (TDownloadFileList* list = DownloadFileList())
            move ? list->MoveFilesTo(IDText(ids)) : list->CopyFilesTo(IDText(ids));
    };
    // The tool bar's twins run the same commands and follow their menu action's state.
    for (const char* name : {"CopyFileAction", "CopyFileActionTB", "MoveFileAction", "MoveFileActionTB"}) {
        const bool move = QByteArray(name).startsWith("Move");
        Actions.Add(
            name, [transfer, move](TSender) { transfer(move); },
            [this](QAction& action) { UpdateFinishedSelected(action); });
    }
}

QList<TDownloadFileData*> TFileActions::Selected() const
{
    return SelectedDownloads(Form.IsHistoryShown(), SelectedIDs);
}

QList<const THistoryFileData*> TFileActions::SelectedHistory() const
{
    return Form.SelectedHistoryRecords();
}

int TFileActions::SelectedCount() const
{
    return int(Form.IsHistoryShown() ? SelectedHistory().size() : Selected().size());
}

QString TFileActions::MenuText(int id) const
{
    return InterfaceText(lsMainMenu, id);
}

void TFileActions::ReportMissing(const QString& path)
{
    Form.ShowMessageDialog({.Kind = mkError,
                            .Title = InterfaceText(lsGeneralMessages, 13052),
                            .Text = FormatMessageText(InterfaceText(lsUserMessages, 14211), path),
                            .Seconds = 30});
}

// Every selected row's address, one a line; with Shift held each followed by its description. The program
// remembers the text, so that its own clipboard monitor does not take it for a new link.
void TFileActions::ExecuteCopyURL()
{
    const bool withDescription = IsShiftPressed();
    QString text;
    const auto add = [&text, withDescription](const QString& url, const QString& description) {
        text += url;
        if (withDescription && !description.isEmpty())
            text += ' ' + description;
        text += "\r\n";
    };
    if (Form.IsHistoryShown())
        for (const THistoryFileData* record : SelectedHistory())
            add(record->URL, record->Description);
    else
        for (const TDownloadFileData* record : Selected())
            add(record->URL, record->Comment);
    text = text.trimmed();
    if (Form.LinkIntake())
        Form.LinkIntake()->LastClipboardURL = text;
    QGuiApplication::clipboard()->setText(text);
}

// The existing sound files of the selection: finished files of downloads outside the recycle bin, or the
// files of history rows.
QStringList TFileActions::AudioFiles() const
{
    QStringList candidates;
    if (Form.IsHistoryShown())
        for (const THistoryFileData* record : SelectedHistory())
            candidates << record->FileName;
    else
        for (const TDownloadFileData* record : Selected())
            if (record->State == dsComplete && record->NodeID != kRecycleBinNodeID)
                candidates << record->TargetPath;
    QStringList audio;
    for (const QString& path : candidates)
        if (IsAudioFile(path) && QFileInfo(path).isFile())
            audio << path;
    return audio;
}

// One finished download or history row opens; one unfinished download plays what has arrived when it is a
// sound or video; several rows open as a playlist of their sound files.
void TFileActions::UpdateOpenFile(QAction& action)
{
    const auto caption = [&action](const QString& text) {
        action.setText(text);
        action.setToolTip(text);
    };
    caption(MenuText(11026));
    const int count = SelectedCount();
    if (count > 1) {
        const bool audio = !AudioFiles().isEmpty();
        if (audio)
            caption(MenuText(11036));
        action.setEnabled(audio);
        return;
    }
    TDownloadFileData* only = count == 1 && !Form.IsHistoryShown() ? Selected().first() : nullptr;
    if (!only || only->State == dsComplete) {
        action.setEnabled(count == 1);
        return;
    }
    QString preview;
    action.setEnabled(Form.PreviewMediaDownload(only->ID, preview, true));
    if (!preview.isEmpty())
        caption(preview);
}

void TFileActions::ExecuteOpenFile()
{
    if (SelectedCount() > 1) {
        const QStringList files = AudioFiles();
        if (!files.isEmpty())
            OpenPlaylist(files);
        return;
    }
    if (Form.IsHistoryShown()) {
        const QList<const THistoryFileData*> records = SelectedHistory();
        if (records.size() == 1)
            OpenExisting(records.first()->FileName);
        return;
    }
    const QList<TDownloadFileData*> selected = Selected();
    if (selected.size() != 1)
        return;
    TDownloadFileData& record = *selected.first();
    if (record.State == dsComplete) {
        OpenFinished(record);
        return;
    }
    QString caption;
    Form.PreviewMediaDownload(record.ID, caption, false);
}

void TFileActions::OpenFinished(TDownloadFileData& record)
{
    record.MarkRead(1);
    if (!QFileInfo(record.TargetPath).isFile()) {
        ReportMissing(record.TargetPath);
        return;
    }
    Form.OpenDownloadedFile(record.TargetPath, record.URL);
}

// A path is always opened as a local file, whatever it looks like.
void TFileActions::OpenExisting(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        ReportMissing(path);
        return;
    }
    ShellLauncher()->OpenUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void TFileActions::OpenPlaylist(const QStringList& files)
{
    const QString playlist = Form.Folders().Preview + "playlist.m3u";
    QFile file(playlist);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write((files.join("\r\n") + "\r\n").toUtf8());
    file.close();
    ShellOpenDocument(playlist);
}

// A missing file is reported, and its folder opens when that is there.
void TFileActions::ShowInFolder(const QString& path)
{
    if (QFileInfo(path).isFile()) {
        ShellShowInFolder(path);
        return;
    }
    ReportMissing(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        ShellOpenDocument(folder);
}

// A finished file or a history row's file, or an unfinished one's part file beside its target, is shown in
// its folder; otherwise the download's folder opens.
void TFileActions::ExecuteOpenFolder()
{
    if (Form.IsHistoryShown()) {
        const QList<const THistoryFileData*> records = SelectedHistory();
        if (records.size() == 1)
            ShowInFolder(records.first()->FileName);
        return;
    }
    const QList<TDownloadFileData*> selected = Selected();
    if (selected.size() != 1)
        return;
    TDownloadFileData& record = *selected.first();
    const QString target = record.TargetPath;
    if (record.State == dsComplete) {
        record.MarkRead(1);
        ShowInFolder(target);
        return;
    }
    const bool partBeside = !target.isEmpty() &&
                            QDir(record.SaveDir) == QDir(QFileInfo(target).absolutePath()) &&
                            QFile::exists(target + ".KVF");
    if (partBeside)
        ShellShowInFolder(target + ".KVF");
    else if (!record.SaveDir.isEmpty())
        ShellOpenDocument(record.SaveDir);
}

// Only a selection of finished downloads outside the recycle bin is copied or moved, as a whole.
void TFileActions::UpdateFinishedSelected(QAction& action)
{
    const QList<TDownloadFileData*> selected = Selected();
    const bool all =
        !selected.isEmpty() && std::all_of(selected.begin(), selected.end(), [](const TDownloadFileData* r) {
            return r->State == dsComplete && r->NodeID != kRecycleBinNodeID;
        });
    action.setVisible(all);
    action.setEnabled(all);
}
