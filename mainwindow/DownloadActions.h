#pragma once

#include <QList>
#include <QString>
#include <functional>

class QAction;
class TDownloadFileList;
class TMainActionList;
class TMainForm;

// Where the download actions find the rows the user chose in the download list view.
struct TActionSelection {
    // IDs of the selected rows, top to bottom.
    std::function<QList<int>()> SelectedIDs;
    // Selects these downloads' rows again (after the view was refilled).
    std::function<void(const QList<int>&)> Reselect;
};

// The main window's actions on downloads and on the whole list: their update rules read the selection
// and the list, their execute rules hand the work to the download list by ID.
class TDownloadActions {
public:
    TDownloadActions(TMainForm& form, TMainActionList& actions, TActionSelection selection);

    // The execute rules the program also runs itself (timer, other processes), without a user's sender.
    void StartAll();
    void StopAll();

private:
    TMainForm& Form;
    TMainActionList& Actions;
    TActionSelection Selection;

    TDownloadFileList* List() const;
    QString MenuText(int id) const;
    void UpdateStartAll(QAction& action);
    void UpdateStopAll(QAction& action);
};
