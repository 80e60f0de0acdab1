#pragma once

#include <QList>
#include <QString>
#include <functional>

class QAction;
class TDownloadFileData;
class TMainActionList;
class TMainForm;

// The main window's actions on the files of downloads: copy their addresses, open the file or its folder,
// copy or move finished files elsewhere. Files and folders are handed to the desktop's opener as paths,
// never through a shell.
class TFileActions {
public:
    TFileActions(TMainForm& form, TMainActionList& actions, std::function<QList<int>()> selectedIDs);

private:
    TMainForm& Form;
    TMainActionList& Actions;
    std::function<QList<int>()> SelectedIDs;

    QList<TDownloadFileData*> Selected() const;
    QString MenuText(int id) const;
    void ReportMissing(const QString& path);
    void ExecuteCopyURL();
    void UpdateOpenFile(QAction& action);
    void ExecuteOpenFile();
    void OpenFinished(TDownloadFileData& record);
    void OpenPlaylist(const QStringList& files);
    void ExecuteOpenFolder();
    void UpdateFinishedSelected(QAction& action);
    QList<TDownloadFileData*> AudioFiles() const;
};
