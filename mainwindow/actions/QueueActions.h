#pragma once

#include <QList>
#include <QString>

class QAction;
class QMenu;
class TDownloadFileData;
class TDownloadListView;
class TMainActionList;
struct TMessageDialog;
class TLogPanel;
class TDownloadListModel;
class T3RKRegistry;
class QWidget;

// What the queue commands need of the main window.
class IQueueActionsHost {
public:
    virtual ~IQueueActionsHost() = default;
    // The window itself: the parent of the section menu.
    virtual QWidget* Window() = 0;
    virtual T3RKRegistry* Registry() const = 0;
    virtual bool IsHistoryShown() const = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    virtual TDownloadListModel* ListViewModel() const = 0;
    virtual TLogPanel* Log() const = 0;
    // Fills the list view at once rather than on the next tick.
    virtual void FillDownloadListViewNow() = 0;
    virtual void StopAllAction() = 0;
    // The IDs (each followed by a blank) that the stop for a while took from running and from the queue.
    virtual QString& StoppedForAWhile() = 0;
    virtual QString& QueuedForAWhile() = 0;
};

// The main window's commands on the queue order, the priorities, the section limit and the read marks of
// the selected downloads, the stop for a while of everything running and the list's two sort commands.
// They act on the list view's selection and hand the work to the download list by ID; only the section
// limit reaches a download's engine.
class TQueueActions {
public:
    TQueueActions(IQueueActionsHost& form, TMainActionList& actions, TDownloadListView& view);

    // A selected download whose priority the priority commands change.
    bool IsPrioritizable(const TDownloadFileData& record) const;
    bool SelectionHasPrioritizable() const;
    void SetPriorityForSelection(quint8 priority);

    // The section menu of the shown download: the limit sub-menu and the section commands.
    QMenu* SectionsMenu() const { return SectionsPopupMenu; }
    void SectionsPopupMenuPopup();
    void MaxSectionsItemClick(int limit);

private:
    IQueueActionsHost& Form;
    TMainActionList& Actions;
    TDownloadListView& View;
    QMenu* SectionsPopupMenu = nullptr;
    QMenu* MaxsectionsMenuItem = nullptr;
    // The count the stop for a while shows: what it stopped, or what the saved lists hold after a restart.
    int TemporaryTag = 0;
    int SortByExtensionsTag = 0;
    int SortByPriorityTag = 0;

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
