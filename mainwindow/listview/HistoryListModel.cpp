/*
 * Presents the history records as a read-only table and provides their sort order and total size.
 * The records belong to the caller and are read in place, while Shown holds the number of rows the
 * views have been told about. After records are added at the end the caller must call
 * RecordAppended, and after other changes, a sort by SortHistoryRecords included, Reset.
 */
#include "mainwindow/listview/HistoryListModel.h"

#include <QColor>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

#include "core/ProgrammOptions.h"
#include "mainwindow/listview/DownloadListFormat.h"
#include "mainwindow/listview/ListColors.h"

namespace {

QString CellText(const THistoryFileData& record, int column)
{
    using namespace DownloadListFormat;
    switch (column) {
    case THistoryListModel::hcFileName:
        return QFileInfo(record.FileName).fileName();
    case THistoryListModel::hcURL:
        return MaskedURL(record.URL);
    case THistoryListModel::hcDateAdded:
        return DateText(record.AddDate);
    case THistoryListModel::hcDateDownloaded:
        return DateText(record.DownloadDate);
    case THistoryListModel::hcSize:
        return FormatSize(record.Size, false);
    case THistoryListModel::hcFolder:
        return record.FileName;
    case THistoryListModel::hcDescription:
        return record.Description;
    default:
        return {};
    }
}

// Below zero when a sorts before b by the column of the tag.
int Compare(const THistoryFileData& a, const THistoryFileData& b, int tag)
{
    // Compares instead of subtracting, since a difference of two 64-bit values may not fit the int
    // result.
    const auto byNumber = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (tag) {
    case THistoryListModel::hcFileName:
        return QFileInfo(a.FileName)
            .fileName()
            .compare(QFileInfo(b.FileName).fileName(), Qt::CaseInsensitive);
    case THistoryListModel::hcURL:
        // Sorting uses the stored values, not the cell texts: the URL before MaskedURL, and dates
        // and sizes as numbers, so 900 comes before 1000.
        return a.URL.compare(b.URL, Qt::CaseInsensitive);
    case THistoryListModel::hcDateAdded:
        return byNumber(a.AddDate, b.AddDate);
    case THistoryListModel::hcDateDownloaded:
        return byNumber(a.DownloadDate, b.DownloadDate);
    case THistoryListModel::hcSize:
        return byNumber(a.Size, b.Size);
    case THistoryListModel::hcFolder:
        return a.FileName.compare(b.FileName, Qt::CaseInsensitive);
    case THistoryListModel::hcDescription:
        return a.Description.compare(b.Description, Qt::CaseInsensitive);
    default:
        // An unknown column makes all records equal, and the stable sort then leaves their order
        // alone.
        return 0;
    }
}

} // namespace

THistoryListModel::THistoryListModel(const THistoryRecordList& records, QObject* parent)
    : QAbstractTableModel(parent), Records(records)
{
}

// Both pointers are kept, not copied, so their objects must outlive their use here. No signal is
// sent to the views.
void THistoryListModel::SetLook(const TProgrammOptions* options, const TListColors* colors)
{
    Options = options;
    Colors = colors;
}

// Mode 1 alternates the rows' colours, mode 2 gives every history row the history colour; black text in
// both.
QVariant THistoryListModel::Background(int row) const
{
    if (!Options || !Colors || Options->LVColorMode == 0)
        return {};
    // The colour belongs to the position, not the record: row 0 takes AlternateColor1 and row 1
    // AlternateColor2, whatever the sort order.
    if (Options->LVColorMode == 1)
        return row % 2 ? Colors->AlternateColor2 : Colors->AlternateColor1;
    return Colors->HistoryColor;
}

void THistoryListModel::Reset()
{
    beginResetModel();
    // The count changes between the two calls, so views see the old number of rows before the
    // reset and the new one after it.
    Shown = int(Records.size());
    endResetModel();
}

// Announces everything beyond Shown, so several additions can share one call: with Shown at 5 and
// 7 records, rows 5 and 6 are inserted. Shown keeps the old count until beginInsertRows has run,
// although the records are already in the list. A list that has not grown is ignored.
void THistoryListModel::RecordAppended()
{
    if (int(Records.size()) <= Shown)
        return;
    beginInsertRows({}, Shown, int(Records.size()) - 1);
    Shown = int(Records.size());
    endInsertRows();
}

void THistoryListModel::SetColumnCaptions(const QStringList& captions)
{
    Captions = captions;
    emit headerDataChanged(Qt::Horizontal, 0, hcCount - 1);
}

const THistoryFileData* THistoryListModel::RecordAt(int row) const
{
    // Tests the real size as well as Shown, because the list may have shrunk before Reset is
    // called. The pointer still belongs to the list.
    return row >= 0 && row < Shown && row < int(Records.size()) ? Records[row].get() : nullptr;
}

int THistoryListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets zero.
    return parent.isValid() ? 0 : Shown;
}

int THistoryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : hcCount;
}

QVariant THistoryListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1 and ends here with an empty value.
    const THistoryFileData* record = RecordAt(index.row());
    if (!record)
        return {};
    if (role == Qt::DisplayRole)
        return CellText(*record, index.column());
    if (role == Qt::TextAlignmentRole && index.column() == hcSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::BackgroundRole)
        return Background(index.row());
    if (role == Qt::DecorationRole && index.column() == 0 && !RowIcon.isNull())
        return RowIcon;
    if (role == Qt::ForegroundRole && Options && Options->LVColorMode != 0)
        return QColor(Qt::black);
    return {};
}

QVariant THistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // value gives an empty text for a section without a caption.
    return Captions.value(section);
}

// The key is the column plus one, with the sign as direction, because column 0 could not carry a
// sign: 1 sorts column 0 upwards, -1 downwards, and 0 leaves the list as it is.
void SortHistoryRecords(THistoryRecordList& records, int key)
{
    if (key == 0)
        return;
    const int tag = std::abs(key) - 1;
    const bool descending = key < 0;
    std::stable_sort(records.begin(), records.end(), [tag, descending](const auto& a, const auto& b) {
        const int order = Compare(*a, *b, tag);
        // Descending flips the test instead of reversing the result, so equal records keep their
        // earlier order in both directions.
        return descending ? order > 0 : order < 0;
    });
}

qint64 TotalHistorySize(const THistoryRecordList& records)
{
    qint64 total = 0;
    for (const auto& record : records)
        total += record->Size;
    return total;
}
