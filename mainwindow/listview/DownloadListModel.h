#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <array>
#include <memory>
#include <vector>

#include "mainwindow/listview/DownloadListFilter.h"

class QTimer;
class TDownloadFileData;
class TDownloadFileList;
class TProgrammOptions;
struct TListColors;

// The rows of the main window's download list: the downloads the category filter shows, in list order,
// one model column per column key (0 file name ... 10 description; the view hides the keys not shown).
// Rows are kept by download ID. A record that changed marks its ID (DownloadChanged); the marks are
// coalesced and one refresh (Flush) writes only the cells whose text changed, so nothing of the engine
// ever names a row position.
class TDownloadListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn {
        cFileName,
        cState,
        cSize,
        cDownloaded,
        cTimeLeft,
        cSpeed,
        cDownloadTime,
        cDateAdded,
        cURL,
        cFolder,
        cDescription,
        cColumnCount
    };
    // How long change marks gather before one refresh writes them.
    static constexpr int RefreshInterval = 100;

    explicit TDownloadListModel(QObject* parent = nullptr);

    void SetList(TDownloadFileList* list);
    TDownloadFileList* DownloadList() const { return List; }
    void SetOptions(const TProgrammOptions* options, const TListColors* colors);
    void SetFilter(const TCategoryFilter& filter) { Filter = filter; }
    const TCategoryFilter& CategoryFilter() const { return Filter; }
    // Takes the shown downloads again. When the same downloads remain in the same order the rows stay
    // and only changed cells are written; otherwise the model is reset.
    void Refill();
    // The download's fields changed: its cells are compared and written at the next refresh.
    void DownloadChanged(int id);
    // The refresh: writes the changed cells of every marked row now.
    void Flush();
    // Colours, fonts or sizes format changed: every row is drawn again.
    void Restyle();
    void SetColumnCaptions(const QStringList& captions);
    // The skin's state pictures: the name cell shows the download's state (scheduled ones from 9 on), the
    // state cell whether the server resumes (16 yes, 17 no).
    void SetStateIcons(const QList<QIcon>& icons);
    TDownloadFileData* RecordAt(int row) const;
    // The download ID of a row (0 for none) and the row of a download ID (-1 for none).
    int IDAt(int row) const;
    int RowOfID(int id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    using TCells = std::array<QString, cColumnCount>;
    struct TRow {
        int ID = 0;
        int ListIndex = 0;
        quint32 Look = 0;
        bool Written = false;
        // What the view was last given; made when the row is first asked for, so that the many rows of a
        // long list that are never shown cost no texts.
        std::unique_ptr<TCells> Cells;
    };
    TDownloadFileList* List = nullptr;
    const TProgrammOptions* Options = nullptr;
    const TListColors* Colors = nullptr;
    TCategoryFilter Filter;
    mutable std::vector<TRow> Rows;
    QHash<int, int> RowsByID;
    QSet<int> Marked;
    QTimer* RefreshTimer;
    QStringList Captions;
    QList<QIcon> StateIcons;

    bool ByteSizes() const;
    void WriteRow(TRow& row) const;
    void FlushRow(int rowIndex);
    QVariant Background(const TDownloadFileData& record, int row) const;
    QVariant StateIcon(const TDownloadFileData& record, int column) const;
    QVariant Font(const TDownloadFileData& record) const;
    QVariant Foreground(const TDownloadFileData& record) const;
};

// What decides a row's colours, font and pictures: state, schedule mark, priority, unread mark and resume
// support.
quint32 RowLook(const TDownloadFileData& record);
