/*
 * Registers the actions that copy addresses, open files or folders, and copy or move finished
 * files, all working on the rows selected at that moment. Update rules decide what is enabled from
 * the selected records, and the open commands check the selection again when they run. Opening one
 * finished download goes to the file itself, while several go through AudioFiles into a playlist.
 * Whether a finished file still exists on disk is checked before it is opened, and a missing one
 * is reported to the user.
 */
#include "mainwindow/FileActions.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/URL.h"
#include "engine/DownloadFileData.h"
#include "engine/DownloadFileList.h"
#include "mainwindow/DownloadActions.h"
#include "mainwindow/LinkIntake.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "platform/Shell.h"

namespace {

using TSender = TMainActionList::TSender;

// Compares from the last dot on, ignoring case: "Song.MP3" gives ".mp3" and matches. When the only
// dot is in a folder name, as in "a.b/song", the rest is ".b/song" and does not match.
bool IsAudioFile(const QString& path)
{
    static const QStringList audio = {".mp3", ".wav", ".wma", ".ogg", ".midi", ".asf", ".aac"};
    const int dot = path.lastIndexOf('.');
    return dot >= 0 && audio.contains(path.mid(dot).toLower());
}

} // namespace

TFileActions::TFileActions(TMainForm& form, TMainActionList& actions, std::function<QList<int>()> selectedIDs)
    : Form(form), Actions(actions), SelectedIDs(std::move(selectedIDs))
{
    Actions.Add(
        "CopyURLAction", [this](TSender) { ExecuteCopyURL(); },
        [this](QAction& action) { action.setEnabled(!Selected().isEmpty()); });
    Actions.Add(
        "OpenFileAction", [this](TSender) { ExecuteOpenFile(); },
        [this](QAction& action) { UpdateOpenFile(action); });
    Actions.Add(
        "OpenFolderAction", [this](TSender) { ExecuteOpenFolder(); },
        [this](QAction& action) { action.setEnabled(Selected().size() == 1); });
    // Filters the selection once more by the same test as UpdateFinishedSelected, so an unfinished
    // or recycled download never reaches the list's copy or move, whatever state the action was
    // last shown in.
    const auto transfer = [this](bool move) {
        QList<int> ids;
        for (TDownloadFileData* record : Selected())
            if (record->State == dsComplete && record->NodeID != kRecycleBinNodeID)
                ids << record->ID;
        if (TDownloadFileList* list = Form.DownloadList())
            move ? list->MoveFilesTo(IDText(ids)) : list->CopyFilesTo(IDText(ids));
    };
    // The tool bar's twins run the same commands and follow their menu action's state.
    for (const char* name : {"CopyFileAction", "CopyFileActionTB", "MoveFileAction", "MoveFileActionTB"}) {
        // The name's prefix picks the command, so "MoveFileActionTB" moves and "CopyFileActionTB"
        // copies; a new name in this list has to keep to that.
        const bool move = QByteArray(name).startsWith("Move");
        Actions.Add(
            name, [transfer, move](TSender) { transfer(move); },
            [this](QAction& action) { UpdateFinishedSelected(action); });
    }
}

QList<TDownloadFileData*> TFileActions::Selected() const
{
    return SelectedDownloads(Form, SelectedIDs);
}

QString TFileActions::MenuText(int id) const
{
    return Form.InterfaceText(lsMainMenu, id);
}

void TFileActions::ReportMissing(const QString& path)
{
    Form.ShowMessageDialog(0, Form.InterfaceText(lsGeneralMessages, 13052),
                           FormatMessageText(Form.InterfaceText(lsUserMessages, 14211), path), 30, "OK",
                           "OK");
}

// Every selected row's address, one a line; with Shift held each followed by its description. The program
// remembers the text, so that its own clipboard monitor does not take it for a new link.
void TFileActions::ExecuteCopyURL()
{
    const bool withDescription = IsShiftPressed();
    QString text;
    for (const TDownloadFileData* record : Selected()) {
        text += record->URL;
        if (withDescription && !record->Comment.isEmpty())
            text += ' ' + record->Comment;
        text += "\r\n";
    }
    // Drops the line break after the last address, so a single URL is copied without one.
    text = text.trimmed();
    // Has to come before setText, which can announce the clipboard change before it returns; a
    // monitor comparing with the old value would then see a new link.
    if (Form.LinkIntake())
        Form.LinkIntake()->LastClipboardURL = text;
    QGuiApplication::clipboard()->setText(text);
}

// Checks the disk for each finished audio download, so files deleted or moved away since are left
// out of the playlist.
QList<TDownloadFileData*> TFileActions::AudioFiles() const
{
    QList<TDownloadFileData*> audio;
    for (TDownloadFileData* record : Selected())
        if (record->State == dsComplete && record->NodeID != kRecycleBinNodeID &&
            IsAudioFile(record->TargetPath) && QFileInfo(record->TargetPath).isFile())
            audio << record;
    return audio;
}

// A partly received file would open as a preview, which this program does not make yet: only finished
// downloads open.
void TFileActions::UpdateOpenFile(QAction& action)
{
    const QList<TDownloadFileData*> selected = Selected();
    // Resets the caption first, since an earlier update may have left the playlist caption 11036
    // on the action.
    action.setText(MenuText(11026));
    if (selected.size() == 1) {
        action.setEnabled(selected.first()->State == dsComplete);
        return;
    }
    // One usable audio file among several rows is enough: with three rows selected and one
    // finished MP3, the action is enabled and the playlist holds that one file. The size test
    // comes first and spares the disk checks when nothing is selected.
    const bool audio = selected.size() > 1 && !AudioFiles().isEmpty();
    if (audio)
        action.setText(MenuText(11036));
    action.setEnabled(audio);
}

void TFileActions::ExecuteOpenFile()
{
    const QList<TDownloadFileData*> selected = Selected();
    if (selected.size() == 1 && selected.first()->State == dsComplete) {
        OpenFinished(*selected.first());
        return;
    }
    QStringList files;
    for (const TDownloadFileData* record : AudioFiles())
        files << record->TargetPath;
    if (selected.size() > 1 && !files.isEmpty())
        OpenPlaylist(files);
}

void TFileActions::OpenFinished(TDownloadFileData& record)
{
    // Marked as read even if the file turns out to be missing.
    record.MarkRead(1);
    const QString target = record.TargetPath;
    if (!QFileInfo(target).isFile()) {
        ReportMissing(target);
        return;
    }
    ShellOpenDocument(target);
}

void TFileActions::OpenPlaylist(const QStringList& files)
{
    // The name is appended without a separator, so the Preview folder must already end in one.
    // Each call overwrites the previous playlist.
    const QString playlist = Form.Folders().Preview + "playlist.m3u";
    QFile file(playlist);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write((files.join("\r\n") + "\r\n").toUtf8());
    // Closing flushes the buffered text, so the player that opens the playlist next finds it
    // complete.
    file.close();
    ShellOpenDocument(playlist);
}

// A finished file, or an unfinished one's part file beside its target, is shown in its folder; otherwise
// the download's folder opens.
void TFileActions::ExecuteOpenFolder()
{
    const QList<TDownloadFileData*> selected = Selected();
    if (selected.size() != 1)
        return;
    TDownloadFileData& record = *selected.first();
    const QString target = record.TargetPath;
    if (record.State == dsComplete) {
        record.MarkRead(1);
        if (QFileInfo(target).isFile()) {
            ShellShowInFolder(target);
            return;
        }
        ReportMissing(target);
        // After the report the folder still opens if it exists, so the user can look for the file
        // there.
        if (QFileInfo(QFileInfo(target).absolutePath()).isDir())
            ShellOpenDocument(QFileInfo(target).absolutePath());
        return;
    }
    // For the target "D:/Files/a.zip" this looks for "D:/Files/a.zip.KVF", and only when SaveDir
    // is that same folder. Comparing as QDir rather than as text makes a trailing slash
    // irrelevant.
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
    // all_of is true for an empty range, so the empty selection needs its own test to keep the
    // actions hidden.
    const bool all = !selected.isEmpty() && std::all_of(selected.begin(), selected.end(), [](const TDownloadFileData* r) {
        return r->State == dsComplete && r->NodeID != kRecycleBinNodeID;
    });
    action.setVisible(all);
    action.setEnabled(all);
}
