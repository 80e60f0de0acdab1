#pragma once

#include <QList>
#include <QTableView>
#include <functional>

#include "core/MainWindowServices.h"

class QMenu;
class TDownloadListModel;
class TProgrammOptions;

// The main window's download list ("ListView"): rows of the download list model, several selectable,
// whole rows, one column per shown column key. Selections are handed in and out as download IDs, never
// as row positions, and survive a refill that changes the rows. Rows are dragged as their IDs; a drop on
// a row of the same list moves the dragged downloads in the queue, as Alt+Up and Alt+Down do. Its other
// keys run the main window's actions by name.
class TDownloadListView : public QTableView {
    Q_OBJECT
public:
    // Runs the named action; false when there is none or it is disabled.
    using TActionRunner = std::function<bool(const QString& name)>;

    explicit TDownloadListView(TDownloadListModel* model, QWidget* parent = nullptr);

    // The IDs of the selected rows, top to bottom.
    QList<int> SelectedDownloadIDs() const;
    // The ID of the focused row, 0 when no row has the focus.
    int FocusedDownloadID() const;
    // Selects exactly the rows of these IDs (IDs without a row are skipped); the focus stays where it is.
    void SelectDownloadIDs(const QList<int>& ids);
    // Focuses, selects and scrolls to the row of the download; nothing when it has no row.
    void SelectDownload(int id);

    void SetOptions(TProgrammOptions* options) { Options = options; }
    void SetActionRunner(TActionRunner runner) { RunAction = std::move(runner); }
    // Shows the columns the layout marks visible with their stored widths, and the grid lines.
    void SetupListColumns();
    // The shown columns in view order with their keys and widths.
    QList<TViewColumn> ViewColumns() const;
    // The header's column menu ("ColumnsListViewPopupMenu") with one check action per optional column.
    QMenu* ColumnsMenu() const { return ColumnsPopup; }
    void SetSortMark(int key, bool descending);
    void ClearSortMark();
    // Moves the selected downloads one row up or down in the queue, keeping their order.
    bool MoveSelectionUp();
    bool MoveSelectionDown();

signals:
    // A double click or Enter on a row: the main window opens it by its rule.
    void RowActivated(int id);
    void ColumnClicked(int key);
    // Ctrl+Shift and the forced-start letter: start the selected downloads at once.
    void ForceStartRequested();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TDownloadListModel* ListModel;
    TProgrammOptions* Options = nullptr;
    TActionRunner RunAction;
    QMenu* ColumnsPopup = nullptr;
    // Kept across a model reset.
    QList<int> KeptSelection;
    int KeptFocus = 0;

    void BuildColumnsMenu();
    void ToggleColumn(int key);
    bool AcceptsDrag(const QDropEvent* event) const;
    // Moves the downloads before (or after) the target's row and selects them again.
    bool MoveBlock(const QList<int>& ids, int targetID, bool before);
    bool HandleMoveKeys(const QKeyEvent* event);
    void RememberSelection();
    void RestoreSelection();
    void ActivateFocused();
};
