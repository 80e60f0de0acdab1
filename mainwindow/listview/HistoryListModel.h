#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include "core/HistoryFileList.h"

class TProgrammOptions;
struct TListColors;

// The rows of the history view: one per record of the main window's shown history, one model column per
// history column tag (0 file name, 1 URL, 2 date added, 3 date downloaded, 4 size, 5 folder, 6 description).
// The records stay the main window's; Reset is called whenever that list was filled again.
class THistoryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn {
        hcFileName,
        hcURL,
        hcDateAdded,
        hcDateDownloaded,
        hcSize,
        hcFolder,
        hcDescription,
        hcCount
    };

    explicit THistoryListModel(const THistoryRecordList& records, QObject* parent = nullptr);

    // The colour mode and colours the rows are drawn in; none: the view's own.
    void SetLook(const TProgrammOptions* options, const TListColors* colors);
    void Reset();
    // A record was appended to the list: its row is added.
    void RecordAppended();
    void SetColumnCaptions(const QStringList& captions);
    // The skin's picture of a history row (shown in the name cell).
    void SetRowIcon(const QIcon& icon)
    {
        RowIcon = icon;
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
    }
    const THistoryFileData* RecordAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const THistoryRecordList& Records;
    QStringList Captions;
    QIcon RowIcon;
    int Shown = 0;
    const TProgrammOptions* Options = nullptr;
    const TListColors* Colors = nullptr;
    QVariant Background(int row) const;
};

// Sorts the records by a signed key: column tag + 1, negative for descending (texts without regard to
// case); 0 leaves the order alone.
void SortHistoryRecords(THistoryRecordList& records, int key);
// The number of bytes of all records.
qint64 TotalHistorySize(const THistoryRecordList& records);
