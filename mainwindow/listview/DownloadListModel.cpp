/*
 * Feeds a table view from the engine's download list while limiting redraws. Refill picks the
 * records that pass the filter; data writes a row's texts when the view first asks for them, and
 * later changes gather as marks until Flush compares old and new texts and announces the
 * differences. Rows and RowsByID must agree, so both are rebuilt together inside a model reset.
 * The list, options and colours are borrowed pointers that must stay valid while set here.
 */
#include "mainwindow/listview/DownloadListModel.h"

#include <QColor>
#include <QFont>
#include <QTimer>

#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/listview/DownloadListFormat.h"
#include "mainwindow/listview/ListColors.h"

namespace {

enum TColorMode { cmNone = 0, cmAlternate = 1, cmByState = 2 };
enum TPriority { pHigh = 1, pLow = 3 };

const QList<int> LookRoles = {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole, Qt::DecorationRole};

} // namespace

// Packs the fields into separate bits so that one comparison finds a change: state from bit 0,
// schedule mark at 8, priority from 16, unread mark at 24, resume mode at 28 and 29. State and
// priority must stay below 256 or they would spill into their neighbours.
quint32 RowLook(const TDownloadFileData& record)
{
    return quint32(record.State) | quint32(record.Sheduled ? 1 : 0) << 8 | quint32(record.Priority) << 16 |
           quint32(record.NotRead ? 1 : 0) << 24 | quint32(record.ResumeMode & 3) << 28;
}

TDownloadListModel::TDownloadListModel(QObject* parent)
    : QAbstractTableModel(parent), RefreshTimer(new QTimer(this))
{
    RefreshTimer->setSingleShot(true);
    RefreshTimer->setInterval(RefreshInterval);
    connect(RefreshTimer, &QTimer::timeout, this, &TDownloadListModel::Flush);
}

void TDownloadListModel::SetList(TDownloadFileList* list)
{
    List = list;
    Refill();
}

void TDownloadListModel::SetOptions(const TProgrammOptions* options, const TListColors* colors)
{
    Options = options;
    Colors = colors;
    Restyle();
}

void TDownloadListModel::Refill()
{
    std::vector<TRow> fresh;
    fresh.reserve(List ? size_t(List->Count()) : 0);
    for (int index = 0; List && index < List->Count(); ++index)
        if (const TDownloadFileData* record = List->At(index); record && Filter.Shows(*record))
            fresh.push_back({record->ID, index, 0, false, nullptr});
    // This form of equal compares the lengths too, so a shorter or longer selection never counts
    // as the same rows.
    const bool sameRows = std::equal(fresh.begin(), fresh.end(), Rows.begin(), Rows.end(),
                                     [](const TRow& a, const TRow& b) { return a.ID == b.ID; });
    if (sameRows) {
        // Positions are unchanged, so RowsByID stays right; only the places in the engine's list
        // may have moved.
        for (size_t row = 0; row < Rows.size(); ++row)
            Rows[row].ListIndex = fresh[row].ListIndex;
        // Every row is compared below, which settles all waiting marks.
        Marked.clear();
        for (int row = 0; row < rowCount(); ++row)
            FlushRow(row);
        return;
    }
    beginResetModel();
    Rows = std::move(fresh);
    RowsByID.clear();
    RowsByID.reserve(int(Rows.size()));
    for (size_t row = 0; row < Rows.size(); ++row)
        RowsByID.insert(Rows[row].ID, int(row));
    Marked.clear();
    endResetModel();
}

void TDownloadListModel::DownloadChanged(int id)
{
    // A download not shown is ignored, even if its change makes it pass the filter; it takes a
    // Refill to bring it in.
    if (!RowsByID.contains(id))
        return;
    Marked.insert(id);
    // A running timer is not restarted, since a steady stream of changes would then put the
    // refresh off again and again.
    if (!RefreshTimer->isActive())
        RefreshTimer->start();
}

void TDownloadListModel::Flush()
{
    RefreshTimer->stop();
    // The marks are taken out first, so that one added by a receiver of dataChanged goes into the
    // next refresh and does not disturb this loop.
    const QSet<int> marked = std::exchange(Marked, {});
    for (const int id : marked)
        if (const int row = RowOfID(id); row >= 0)
            FlushRow(row);
}

void TDownloadListModel::Restyle()
{
    // Clearing Written makes data build the texts again, which a new size format needs; the signal
    // names no roles and so covers colours and fonts as well.
    for (TRow& row : Rows)
        row.Written = false;
    if (!Rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, cColumnCount - 1));
}

bool TDownloadListModel::ByteSizes() const
{
    return Options && Options->IUseByteSizes;
}

void TDownloadListModel::WriteRow(TRow& row) const
{
    // The row number comes from the element's address, so the argument must be an element of Rows
    // and not a copy.
    TDownloadFileData* record = RecordAt(int(&row - Rows.data()));
    if (!row.Cells)
        row.Cells = std::make_unique<TCells>();
    for (int key = 0; key < cColumnCount; ++key)
        (*row.Cells)[key] = record ? DownloadListFormat::CellText(*record, key, ByteSizes()) : QString();
    row.Look = record ? RowLook(*record) : 0;
    row.Written = true;
}

// A row the view never asked for is left to be written when it is; a written one is compared cell by
// cell and only the runs of changed cells are announced.
void TDownloadListModel::FlushRow(int rowIndex)
{
    TRow& row = Rows[rowIndex];
    if (!row.Written)
        return;
    // WriteRow overwrites the cells in place, so the old texts must be copied before it runs.
    const TCells before = *row.Cells;
    const quint32 lookBefore = row.Look;
    WriteRow(row);
    if (row.Look != lookBefore)
        emit dataChanged(index(rowIndex, 0), index(rowIndex, cColumnCount - 1), LookRoles);
    const TCells& cells = *row.Cells;
    for (int key = 0; key < cColumnCount; ++key) {
        if (cells[key] == before[key])
            continue;
        // Neighbouring changes share one signal: if cells 3, 4, 5 and 7 changed, 3 to 5 are
        // announced together and 7 alone.
        int last = key;
        while (last + 1 < cColumnCount && cells[last + 1] != before[last + 1])
            ++last;
        emit dataChanged(index(rowIndex, key), index(rowIndex, last), {Qt::DisplayRole});
        key = last;
    }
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
    TDownloadFileData* record = List->At(Rows[row].ListIndex);
    // ListIndex is only a shortcut. When the engine's list has shifted, the ID found there differs
    // and the slower search by ID takes over.
    if (record && record->ID == Rows[row].ID)
        return record;
    return List->FindByID(Rows[row].ID);
}

int TDownloadListModel::IDAt(int row) const
{
    return row >= 0 && row < rowCount() ? Rows[row].ID : 0;
}

int TDownloadListModel::RowOfID(int id) const
{
    return RowsByID.value(id, -1);
}

int TDownloadListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell is being asked for children; a flat table has none.
    return parent.isValid() ? 0 : int(Rows.size());
}

int TDownloadListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cColumnCount;
}

QVariant TDownloadListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // Rows is mutable because this const method fills in texts on demand.
        TRow& row = Rows[index.row()];
        if (!row.Written)
            WriteRow(row);
        return (*row.Cells)[index.column()];
    }
    case Qt::TextAlignmentRole:
        return index.column() >= cSize && index.column() <= cSpeed
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
    case Qt::DecorationRole:
        break;
    default:
        return {};
    }
    // Colours, fonts and pictures are read from the live record and not kept in the row; Look
    // serves only to notice that they changed.
    const TDownloadFileData* record = RecordAt(index.row());
    if (!record)
        return {};
    if (role == Qt::DecorationRole)
        return StateIcon(*record, index.column());
    if (role == Qt::BackgroundRole)
        return Background(*record, index.row());
    return role == Qt::FontRole ? Font(*record) : Foreground(*record);
}

void TDownloadListModel::SetStateIcons(const QList<QIcon>& icons)
{
    StateIcons = icons;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, cColumnCount - 1), {Qt::DecorationRole});
}

QVariant TDownloadListModel::StateIcon(const TDownloadFileData& record, int column) const
{
    constexpr int ScheduledOffset = 9, Resumable = 16, NotResumable = 17;
    // A scheduled record in state 2 takes picture 11. An index beyond the list yields an empty
    // icon, so a short skin does no harm here.
    if (column == cFileName)
        return StateIcons.value(int(record.State) + (record.Sheduled ? ScheduledOffset : 0));
    if (column == cState && record.ResumeMode != 0)
        return StateIcons.value(record.ResumeMode == 2 ? Resumable : NotResumable);
    return {};
}

QVariant TDownloadListModel::Background(const TDownloadFileData& record, int row) const
{
    if (!Options || !Colors)
        return {};
    if (Options->LVColorMode == cmAlternate)
        return row % 2 ? Colors->AlternateColor2 : Colors->AlternateColor1;
    // The schedule colour replaces the state's colour only for paused records; a scheduled one
    // that is downloading keeps its state colour.
    if (Options->LVColorMode == cmByState)
        return record.Sheduled && record.State == dsPaused ? Colors->SheduledColor
                                                           : Colors->StateColor(record.State);
    return {};
}

QVariant TDownloadListModel::Font(const TDownloadFileData& record) const
{
    QFont font;
    // Low priority is tested first, so an unread download of low priority is italic and not bold.
    if (record.Priority == pLow)
        font.setItalic(true);
    else if (record.Priority == pHigh || (record.NotRead && Options && Options->IUseUnreadReadMark))
        font.setBold(true);
    return font;
}

QVariant TDownloadListModel::Foreground(const TDownloadFileData& record) const
{
    if (record.Priority == pHigh)
        return QColor(Qt::blue);
    if (record.Priority == pLow)
        return QColor(0x80, 0x80, 0x80);
    // In the coloured modes the text is fixed to black; with mode 0 an empty value leaves the
    // colour to the view. Priority colours go before both.
    if (Options && Options->LVColorMode != cmNone)
        return QColor(Qt::black);
    return {};
}

QVariant TDownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Until captions are set, or where there are too few, a column has an empty heading.
    return section < Captions.size() ? Captions[section] : QString();
}

Qt::ItemFlags TDownloadListModel::flags(const QModelIndex& index) const
{
    // The base flags are kept, so cells stay selectable and enabled as well as draggable.
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}
