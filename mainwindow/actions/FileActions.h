#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class TDownloadFileData;
class THistoryFileData;
class TMainActionList;
class TMainForm;

// The main window's actions on the files of downloads and of history rows: copy their addresses, open the
// file (a preview of an unfinished sound or video) or its folder, copy or move finished files elsewhere.
// Files and folders are handed to the desktop's opener as paths, never through a shell.
class TFileActions {
public:
    TFileActions(TMainForm& form, TMainActionList& actions, std::function<QList<int>()> selectedIDs);

private:
    TMainForm& Form;
    TMainActionList& Actions;
    std::function<QList<int>()> SelectedIDs;

    // The selected downloads (none while the history shows) and the selected history rows.
    QList<TDownloadFileData*> Selected() const;
    QList<const THistoryFileData*> SelectedHistory() const;
    int SelectedCount() const;
    QString MenuText(int id) const;
    void ReportMissing(const QString& path);
    void ExecuteCopyURL();
    void UpdateOpenFile(QAction& action);
    void ExecuteOpenFile();
    void OpenFinished(TDownloadFileData& record);
    void OpenExisting(const QString& path);
    void OpenPlaylist(const QStringList& files);
    void ShowInFolder(const QString& path);
    void ExecuteOpenFolder();
    void UpdateFinishedSelected(QAction& action);
    QStringList AudioFiles() const;
};
