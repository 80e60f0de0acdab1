#pragma once

#include <QList>
#include <QTableView>

class TDownloadListModel;

// The main window's download list ("ListView"): rows of the download list model, several selectable,
// whole rows. Selections are handed in and out as download IDs, never as row positions.
class TDownloadListView : public QTableView {
    Q_OBJECT
public:
    explicit TDownloadListView(TDownloadListModel* model, QWidget* parent = nullptr);

    // The IDs of the selected rows, top to bottom.
    QList<int> SelectedDownloadIDs() const;
    // The ID of the focused row, 0 when no row has the focus.
    int FocusedDownloadID() const;
    // Selects exactly the rows of these IDs (IDs without a row are skipped); the focus stays where it is.
    void SelectDownloadIDs(const QList<int>& ids);
    // Focuses, selects and scrolls to the row of the download; nothing when it has no row.
    void SelectDownload(int id);

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    TDownloadListModel* ListModel;
};
