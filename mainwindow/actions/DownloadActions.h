#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class TDownloadFileData;
class TDownloadFileList;
class THistoryFileData;
class TMainActionList;
class TLogPanel;
struct TMessageDialog;
class TLinkIntake;
class T3RKRegistry;
class QTableView;

// Where the download actions find the rows the user chose in the download list view.
struct TActionSelection {
    // IDs of the selected rows, top to bottom (recycle-bin rows too).
    std::function<QList<int>()> SelectedIDs;
    // Selects these downloads' rows again (after the view was refilled).
    std::function<void(const QList<int>&)> Reselect;
};

// A selection text: each ID followed by one blank.
QString IDText(const QList<int>& ids);
// The downloads of the selected rows, none while the history is shown.
QList<TDownloadFileData*> SelectedDownloads(bool historyShown, const std::function<QList<int>()>& ids);
// The download's own file is there: its finished file, or the part file of an unfinished one.
bool DownloadFileExists(const TDownloadFileData& record);

// The download whose log the log panel shows, when it is among the selected ones; the section commands
// act on it alone. Null otherwise.
TDownloadFileData* ShownSelectedDownload(const TLogPanel* log, bool historyShown,
                                         const QList<int>& selectedIDs);

// What the download actions need of the main window.
class IDownloadActionsHost {
public:
    virtual ~IDownloadActionsHost() = default;
    virtual T3RKRegistry* Registry() const = 0;
    virtual bool IsHistoryShown() const = 0;
    virtual QList<const THistoryFileData*> SelectedHistoryRecords() const = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    // The category shown (its node ID).
    virtual int ShowingCategory() const = 0;
    virtual TLogPanel* Log() const = 0;
    virtual TLinkIntake* LinkIntake() const = 0;
    // The history view filled again (keeping its sort) and its table.
    virtual int FillHistoryView(const QString& searchText, bool keepSort) = 0;
    virtual void FillHistoryListView() = 0;
    virtual QTableView* HistoryListView() const = 0;
    // The properties window of the download, not modal.
    virtual void ShowPropertiesWindow(TDownloadFileData& record) = 0;
    // Everything was stopped by hand: neither the start on a coming connection nor the offline notice
    // waits for the connection to come back.
    virtual void TreatConnectionAsUp() = 0;
    virtual void ExitActionExecute() = 0;
};

// The main window's actions on downloads, on history rows and on the whole list: their update rules read
// the selection and the list, their execute rules hand the work to the download list by ID. After every
// question they look the downloads up again by ID.
class TDownloadActions {
public:
    TDownloadActions(IDownloadActionsHost& form, TMainActionList& actions, TActionSelection selection);

    // The execute rules the program also runs itself (timer, other processes), without a user's sender.
    void StartAll();
    void StopAll();

    TActionSelection Selection;

private:
    IDownloadActionsHost& Form;
    TMainActionList& Actions;
    // Set only while the start action falls back to downloading finished ones again: they keep their file.
    bool RedownloadKeepsOldFile = false;

    TDownloadFileList* List() const;
    QString MenuText(int id) const;
    QList<int> Selected() const;
    // The selected downloads outside the recycle bin, top to bottom.
    std::vector<TDownloadFileData*> Usable() const;
    TDownloadFileData* FirstSelected() const;
    bool DownloadsShown() const;

    void Register();
    void UpdateStart(QAction& action);
    void ExecuteStart();
    void UpdatePause(QAction& action);
    void ExecutePause();
    void UpdateStartAll(QAction& action);
    void UpdateStopAll(QAction& action);
    void UpdateRedownload(QAction& action);
    void ExecuteRedownload();
    void UpdateDelete(QAction& action);
    void UpdateDeleteWithFile(QAction& action);
    void ExecuteDelete(bool bySender);
    bool ConfirmDelete(int count, bool fileFound);
    void DeleteHistoryRecords(bool withFiles);
    void UpdateDeleteAllDownloaded(QAction& action);
    void ExecuteDeleteAllDownloaded();
    void UpdateRestore(QAction& action);
    void UpdateProperties(QAction& action);
    void ExecuteProperties();
    void OpenAddWindowFor(const THistoryFileData& record, bool silentAllowed);
    void ExecuteDownloadScreen();
    TDownloadFileData* ShownDownload() const;
    void UpdateAddSection(QAction& action);
    void UpdateRemoveSection(QAction& action);
    void ExecuteRemoveSection();
};
