#include "dialogs/download/ZIPFilesForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "engine/DownloadFileData.h"
#include "engine/DownloadFileList.h"
#include "engine/SectionTable.h"
#include "engine/ZIP.h"

namespace {

enum TColumn { MarkColumn, NameColumn, DateColumn, SizeColumn, PackedColumn, RatioColumn, PathColumn };
constexpr int kEntryRole = Qt::UserRole;
constexpr qint64 kSwitchQuestionBytes = 51200;

struct TColumnSpec {
    int Section, Id, Width;
    bool Right;
};

// " " is the mark column; the path column takes the rest.
constexpr TColumnSpec kColumns[] = {{0, 0, 40, false},    {2, 12011, 180, false}, {2, 12133, 115, false},
                                    {2, 12013, 70, true}, {8, 31811, 70, true},   {8, 31812, 45, true},
                                    {2, 12020, 50, false}};

} // namespace

TZIPFilesForm::TZIPFilesForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ZIPFilesForm"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint);
    resize(649, 435);
    BuildControls();
    ConfirmSwitch = [this] {
        return MainWindowServices()->ShowMessageDialog(3, Text(lsGeneralMessages, 13054),
                                                       Text(lsUserMessages, 14145), 30, "YES NO", "YES") == 6;
    };
}

QString TZIPFilesForm::Text(int section, int id) const
{
    return InterfaceTextOrNumber(section, id);
}

void TZIPFilesForm::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    TextLabel = new QLabel(this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView->setColumnCount(int(std::size(kColumns)));
    ListView->setSortingEnabled(true);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        ListView->setColumnWidth(c, kColumns[c].Width);
    ListView->header()->setStretchLastSection(true);
    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    OkSpeedButton = new QPushButton(this);
    OkSpeedButton->setObjectName(QStringLiteral("OkSpeedButton"));
    OkSpeedButton->setDefault(true);
    CancelSpeedButton = new QPushButton(this);
    CancelSpeedButton->setObjectName(QStringLiteral("CancelSpeedButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(NoteLabel, 1);
    buttons->addWidget(OkSpeedButton);
    buttons->addWidget(CancelSpeedButton);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    EntryPanel = new QLabel(StatusBar);
    MarkedPanel = new QLabel(StatusBar);
    CountPanel = new QLabel(StatusBar);
    StatusBar->addWidget(EntryPanel, 1);
    StatusBar->addPermanentWidget(MarkedPanel);
    StatusBar->addPermanentWidget(CountPanel);
    layout->addWidget(TextLabel);
    layout->addWidget(ListView, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar);

    const auto action = [this](const char* name, auto slot) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    OkButtonAction = action("OkButtonAction", [this] { OkExecute(); });
    MarkAction = action("MarkAction", [this] { SetMarks(true, true); });
    UnMarkAction = action("UnMarkAction", [this] { SetMarks(true, false); });
    MarkAllAction = action("MarkAllAction", [this] { SetMarks(false, true); });
    UnMarkAllAction = action("UnMarkAllAction", [this] { SetMarks(false, false); });
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupMenu->addActions({MarkAction, UnMarkAction});
    PopupMenu->addSeparator();
    PopupMenu->addActions({MarkAllAction, UnMarkAllAction});
    connect(ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(ListView->viewport()->mapToGlobal(at)); });
    connect(OkSpeedButton, &QPushButton::clicked, OkButtonAction, &QAction::trigger);
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { done(Cancelled); });
    connect(ListView, &QTreeWidget::itemChanged, this, [this] { UpdateActions(); });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
}

void TZIPFilesForm::ApplyTexts()
{
    setWindowTitle(FormatMessageText(Text(8, 31800), Record ? Record->URL : QString()));
    TextLabel->setText(Text(8, 31810));
    NoteLabel->setText(Text(8, 30910));
    QStringList headers;
    for (const TColumnSpec& column : kColumns)
        headers << (column.Id ? Text(column.Section, column.Id) : QStringLiteral(" "));
    ListView->setHeaderLabels(headers);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        if (kColumns[c].Right)
            ListView->headerItem()->setTextAlignment(c, Qt::AlignRight);
    MarkAction->setText(Text(8, 30920));
    UnMarkAction->setText(Text(8, 30921));
    MarkAllAction->setText(Text(8, 30922));
    UnMarkAllAction->setText(Text(8, 30923));
    OkSpeedButton->setText(Text(lsGeneralMessages, 13011));
    CancelSpeedButton->setText(Text(lsGeneralMessages, 13014));
}

QString TZIPFilesForm::RatioText(qint64 size, qint64 packed)
{
    if (size <= 0)
        return {};
    return QString::number(RoundHalfEven((1.0 - double(packed) / double(size)) * 100.0)) + QLatin1Char('%');
}

bool TZIPFilesForm::Prepare(TDownloadFileData& record)
{
    Record = &record;
    RecordID = record.ID;
    ListView->clear();
    if (!record.Zip || record.Zip->Entries.empty())
        return false;
    ListView->setSortingEnabled(false);
    QSignalBlocker quiet(ListView);
    for (size_t i = 0; i < record.Zip->Entries.size(); ++i) {
        const TZIPFileEntry& entry = record.Zip->Entries[i];
        if (entry.Name.isEmpty())
            continue;
        const qsizetype slash = entry.Name.lastIndexOf(QLatin1Char('/'));
        auto* item = new QTreeWidgetItem(ListView);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(MarkColumn, entry.Selected ? Qt::Checked : Qt::Unchecked);
        item->setText(NameColumn, entry.Name.mid(slash + 1));
        item->setText(DateColumn, QLocale::system().toString(entry.Time, QLocale::ShortFormat));
        item->setText(SizeColumn, FormatWithThousands(entry.Size));
        item->setText(PackedColumn, FormatWithThousands(entry.CompressedSize));
        item->setText(RatioColumn, RatioText(entry.Size, entry.CompressedSize));
        item->setText(PathColumn, entry.Name.left(slash + 1));
        for (const int c : {SizeColumn, PackedColumn, RatioColumn})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(MarkColumn, kEntryRole, qulonglong(i));
    }
    ListView->setSortingEnabled(true);
    ApplyTexts();
    UpdateActions();
    return true;
}

int TZIPFilesForm::Execute(TDownloadFileData& record)
{
    if (!Prepare(record))
        return Cancelled;
    return exec();
}

bool TZIPFilesForm::Marked(const QTreeWidgetItem* item) const
{
    return item->checkState(MarkColumn) == Qt::Checked;
}

void TZIPFilesForm::SetMarks(bool selectedOnly, bool marked)
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView->topLevelItem(i);
        if (!selectedOnly || item->isSelected())
            item->setCheckState(MarkColumn, marked ? Qt::Checked : Qt::Unchecked);
    }
}

// OK is offered when a file's mark differs from its entry and some file is marked, or when every row is
// marked (nothing to change then: the whole archive is fetched).
void TZIPFilesForm::UpdateActions()
{
    if (!Record || !Record->Zip)
        return;
    const auto& entries = Record->Zip->Entries;
    bool changed = false, fileMarked = false, allMarked = true, selectionChanges = false, anyChanges = false;
    int marked = 0;
    qint64 markedPacked = 0;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView->topLevelItem(i);
        const TZIPFileEntry& entry = entries[item->data(MarkColumn, kEntryRole).toULongLong()];
        const bool on = Marked(item);
        allMarked = allMarked && on;
        if (entry.Size > 0) {
            changed = changed || on != entry.Selected;
            fileMarked = fileMarked || on;
        }
        marked += on;
        markedPacked += on ? entry.CompressedSize : 0;
        selectionChanges = selectionChanges || (item->isSelected() && !on);
        anyChanges = anyChanges || !on;
    }
    AllMarkedCase = !(changed && fileMarked) && allMarked;
    OkButtonAction->setEnabled((changed && fileMarked) || allMarked);
    OkSpeedButton->setEnabled(OkButtonAction->isEnabled());
    MarkAllAction->setEnabled(anyChanges);
    UnMarkAllAction->setEnabled(marked > 0);
    MarkAction->setEnabled(selectionChanges);
    UnMarkAction->setEnabled(!ListView->selectedItems().isEmpty());
    const QString bytes = Text(lsGeneralMessages, 13072);
    MarkedPanel->setText(
        QStringLiteral("%1  (%2 %3)").arg(marked).arg(FormatWithThousands(markedPacked), bytes));
    CountPanel->setText(QString::number(ListView->topLevelItemCount()));
    const QList<QTreeWidgetItem*> current = ListView->selectedItems();
    EntryPanel->setText(current.isEmpty()
                            ? QString()
                            : QStringLiteral("%1%2  (%3 %4)")
                                  .arg(current[0]->text(PathColumn), current[0]->text(NameColumn),
                                       current[0]->text(PackedColumn), bytes));
}

void TZIPFilesForm::OkExecute()
{
    UpdateActions();
    if (!OkButtonAction->isEnabled() || !Record || !Record->Zip)
        return;
    auto& entries = Record->Zip->Entries;
    const auto entryOf = [&entries](const QTreeWidgetItem* item) -> TZIPFileEntry& {
        return entries[item->data(MarkColumn, kEntryRole).toULongLong()];
    };
    // A folder is fetched only for the marked files below it.
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        items << ListView->topLevelItem(i);
    for (QTreeWidgetItem* folder : items) {
        if (entryOf(folder).Size > 0)
            continue;
        const QString prefix = entryOf(folder).Name;
        const bool below = std::any_of(items.begin(), items.end(), [&](const QTreeWidgetItem* other) {
            return other != folder && Marked(other) && entryOf(other).Name.startsWith(prefix);
        });
        folder->setCheckState(MarkColumn, below ? Qt::Checked : Qt::Unchecked);
    }
    bool changed =
        std::any_of(items.begin(), items.end(), [this](const QTreeWidgetItem* i) { return Marked(i); });
    Refused = false;
    if (changed && Record->DownloadedSize > Record->Zip->DirectorySize + kSwitchQuestionBytes) {
        TDownloadFileList* const list = Record->List;
        const bool yes = ConfirmSwitch();
        // The question's event loop may have removed the download or its directory.
        if ((list && list->FindByID(RecordID) != Record) || !Record->Zip ||
            Record->Zip->Entries.size() != entries.size()) {
            done(Cancelled);
            return;
        }
        if (!yes) {
            changed = false;
            Refused = true;
        }
    }
    if (changed) {
        bool any = false;
        for (QTreeWidgetItem* item : items) {
            TZIPFileEntry& entry = entryOf(item);
            any = any || entry.Selected != Marked(item);
            entry.Selected = Marked(item);
        }
        changed = any;
    }
    if (changed)
        done(SelectionChanged);
    else if (!Refused)
        done(AllMarkedCase ? AllMarkedUnchanged : Cancelled);
}
