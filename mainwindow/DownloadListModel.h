#pragma once

#include <QAbstractTableModel>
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
    // Rebuilds the rows and writes each record's row into its ListPosition (-1 without a row).
    void Refill();
    void RowChanged(int row);
    void SetColumnCaptions(const QStringList& captions);
    TDownloadFileData* RecordAt(int row) const;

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
    QStringList Captions;
};
