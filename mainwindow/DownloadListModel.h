#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <vector>

class TDownloadFileData;
class TDownloadFileList;

// The rows of the main window's download view over the download list: every download outside the
// recycle bin, in list order, with its name, state and sizes. Rows keep the download's ID, so a row whose
// record moved or left the list between two refills shows nothing instead of another download.
class TDownloadListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { cFileName, cState, cSize, cDownloaded, cColumnCount };

    explicit TDownloadListModel(QObject* parent = nullptr);

    void SetList(TDownloadFileList* list);
    void Refill();
    // The download's fields changed: its row (if it has one) is written again.
    void DownloadChanged(int id);
    void SetColumnCaptions(const QStringList& captions);
    TDownloadFileData* RecordAt(int row) const;
    // The download ID of a row (0 for none) and the row of a download ID (-1 for none).
    int IDAt(int row) const;
    int RowOfID(int id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TRow {
        int ListIndex;
        int ID;
    };
    TDownloadFileList* List = nullptr;
    std::vector<TRow> Rows;
    QHash<int, int> RowsByID;
    QStringList Captions;
};
