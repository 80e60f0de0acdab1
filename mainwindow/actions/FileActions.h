#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class TDownloadFileData;
class THistoryFileData;
class TMainActionList;
struct TMessageDialog;
struct TMainFolders;
class TLinkIntake;

// What the file actions need of the main window.
class IFileActionsHost {
public:
    virtual ~IFileActionsHost() = default;
    virtual bool IsHistoryShown() const = 0;
    virtual QList<const THistoryFileData*> SelectedHistoryRecords() const = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    virtual const TMainFolders& Folders() const = 0;
    // Where the link catcher keeps what it last took from the clipboard; null without one.
    virtual TLinkIntake* LinkIntake() const = 0;
    // The preview of an unfinished sound or video: with `checkOnly` only whether one can be shown (and
    // its caption), else it is shown.
    virtual bool PreviewMediaDownload(int downloadID, QString& caption, bool checkOnly) = 0;
    // Opens a finished download's file, the way every window opens one.
    virtual void OpenDownloadedFile(const QString& path, const QString& sourceURL) = 0;
};

// The main window's actions on the files of downloads and of history rows: copy their addresses, open the
// file (a preview of an unfinished sound or video) or its folder, copy or move finished files elsewhere.
// Files and folders are handed to the desktop's opener as paths, never through a shell.
class TFileActions {
public:
    TFileActions(IFileActionsHost& form, TMainActionList& actions, std::function<QList<int>()> selectedIDs);

private:
    IFileActionsHost& Form;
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
