#pragma once

#include <QList>
#include <QString>

class QAction;
class QMenu;
class TDownloadFileData;
class TDownloadListView;
class TMainActionList;
class TMainForm;

// The main window's commands on the queue order, the priorities, the section limit and the read marks of
// the selected downloads, the stop for a while of everything running and the list's two sort commands.
// They act on the list view's selection and hand the work to the download list by ID; only the section
// limit reaches a download's engine.
class TQueueActions {
public:
    TQueueActions(TMainForm& form, TMainActionList& actions, TDownloadListView& view);

    // A selected download whose priority the priority commands change.
    bool IsPrioritizable(const TDownloadFileData& record) const;
    bool SelectionHasPrioritizable() const;
    void SetPriorityForSelection(quint8 priority);

    // The section menu of the shown download: the limit sub-menu and the section commands.
    QMenu* SectionsMenu() const { return SectionsPopupMenu; }
    void SectionsPopupMenuPopup();
    void MaxSectionsItemClick(int limit);

private:
    TMainForm& Form;
    TMainActionList& Actions;
    TDownloadListView& View;
    QMenu* SectionsPopupMenu = nullptr;
    QMenu* MaxsectionsMenuItem = nullptr;
    // The count the stop for a while shows: what it stopped, or what the saved lists hold after a restart.
    int TemporaryTag = 0;
    int SortByExtensionsTag = 0;
    int SortByPriorityTag = 0;

    QString Text(int section, int id) const;
    bool DownloadsShown() const;
    QList<int> Selected() const;
    // The list view's row of the first selected download; -1 without one.
    int SelectedRow() const;
    void Register();
    void BuildSectionsMenu();

    void UpdateMove(QAction& action, bool up);
    void MoveToEnd(bool top);
    void UpdateTemporaryStartStop(QAction& action);
    void ExecuteTemporaryStartStop();
    void StopForAWhile();
    void ShowHotKeyNoteOnce();
    void UpdatePriority(QAction& action, quint8 priority);
    void UpdateSort(QAction& action);
    void ExecuteSort(bool byExtension, bool bySender);
    void MarkSelection(bool read);
    TDownloadFileData* ShownDownload() const;
};
