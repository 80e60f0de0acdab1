/*
 * Presents the download list as a table without copying the records. Refill takes a snapshot that
 * pairs each row with a list position and a download ID; data then fetches the live record through
 * RecordAt and formats its fields. The snapshot does not follow the list by itself, so Refill has
 * to run after downloads are added or removed, while DownloadChanged covers changed fields only.
 */
#include "mainwindow/DownloadListModel.h"

#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include "engine/DownloadFileData.h"
#include "engine/DownloadFileList.h"

namespace {

// Zero and negative sizes give an empty cell. Units step by 1024, so 1536 bytes reads 1.50 kB in
// an English locale.
QString SizeText(qint64 bytes)
{
    return bytes > 0 ? QLocale::system().formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat)
                     : QString();
}

// Falls back from the target's file name to SaveAs, then to the last path part of the URL, and to
// the whole URL when that part is empty.
QString DisplayName(const TDownloadFileData& record)
{
    if (!record.TargetPath.isEmpty())
        return QFileInfo(record.TargetPath).fileName();
    if (!record.SaveAs.isEmpty())
        return record.SaveAs;
    const QString fromURL = QUrl(record.URL).fileName();
    return fromURL.isEmpty() ? record.URL : fromURL;
}

} // namespace

TDownloadListModel::TDownloadListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDownloadListModel::SetList(TDownloadFileList* list)
{
    List = list;
    Refill();
}

void TDownloadListModel::Refill()
{
    beginResetModel();
    Rows.clear();
    RowsByID.clear();
    for (int index = 0; List && index < List->Count(); ++index) {
        TDownloadFileData* record = List->At(index);
        if (!record || record->NodeID == kRecycleBinNodeID)
            continue;
        // The size before the push is the new row's number. With the second of four records in the
        // recycle bin, rows 0, 1 and 2 hold list positions 0, 2 and 3.
        RowsByID.insert(record->ID, int(Rows.size()));
        Rows.push_back({index, record->ID});
    }
    endResetModel();
}

void TDownloadListModel::DownloadChanged(int id)
{
    if (const int row = RowOfID(id); row >= 0)
        emit dataChanged(index(row, 0), index(row, cColumnCount - 1));
}

int TDownloadListModel::IDAt(int row) const
{
    return row >= 0 && row < rowCount() ? Rows[row].ID : 0;
}

int TDownloadListModel::RowOfID(int id) const
{
    return RowsByID.value(id, -1);
}

void TDownloadListModel::SetColumnCaptions(const QStringList& captions)
{
    Captions = captions;
    emit headerDataChanged(Qt::Horizontal, 0, cColumnCount - 1);
}

TDownloadFileData* TDownloadListModel::RecordAt(int row) const
{
    if (!List || row < 0 || row >= rowCount())
        return nullptr;
    // The stored position is only a quick guess: when another ID stands there, the list is
    // searched by ID instead.
    TDownloadFileData* record = List->At(Rows[row].ListIndex);
    if (record && record->ID == Rows[row].ID)
        return record;
    return List->FindByID(Rows[row].ID);
}

int TDownloadListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Rows.size());
}

int TDownloadListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cColumnCount;
}

QVariant TDownloadListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    const TDownloadFileData* record = RecordAt(index.row());
    if (!record)
        return {};
    switch (index.column()) {
    case cFileName:
        return DisplayName(*record);
    case cState:
        return StateName(record->State);
    case cSize:
        return SizeText(record->Size);
    case cDownloaded:
        return SizeText(record->DownloadedSize);
    default:
        return {};
    }
}

QVariant TDownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section < Captions.size() ? Captions[section] : QString();
}
