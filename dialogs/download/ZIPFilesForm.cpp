/*
 * Lets the user pick which entries of a ZIP archive are to be downloaded, in a sortable check
 * list. Prepare turns the record's directory into rows, and each row carries the index of its
 * entry, so rows and entries stay paired however the list is sorted. Every change of a mark or of
 * the selection runs UpdateActions, which works out from the rows what OK may do. The marks live
 * in the list until OkExecute writes them into the entries and ends the dialog with a result code.
 * Message boxes and the filter window run event loops of their own, so the record is looked up
 * again by its ID after each.
 */
#include "dialogs/download/ZIPFilesForm.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/FileTypeIcons.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "dialogs/download/AllFilterF.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/SectionTable.h"

namespace {

// The values are column numbers of the list and indexes into kColumns at once: a new column has to
// be put at the same place in both.
enum TColumn { MarkColumn, NameColumn, DateColumn, SizeColumn, PackedColumn, RatioColumn, PathColumn };
// Holds the row's index into Zip->Entries, stored at the mark column. Rows move when sorted and
// entries without a name get no row, so a row's position says nothing about its entry.
constexpr int kEntryRole = Qt::UserRole;
// How far the download may go beyond the archive's directory before OK asks. With a directory of
// 10000 bytes the question comes from 61201 downloaded bytes on.
constexpr qint64 kSwitchQuestionBytes = 51200;

// Section and Id name the header text, and an Id of 0 gives the blank header. Right aligns the
// header alone; the cells are aligned in Prepare.
struct TColumnSpec {
    int Section, Id, Width;
    bool Right;
};

// " " is the mark column; the path column takes the rest.
constexpr TColumnSpec kColumns[] = {{0, 0, 40, false},    {2, 12011, 180, false}, {2, 12133, 115, false},
                                    {2, 12013, 70, true}, {8, 31811, 70, true},   {8, 31812, 45, true},
                                    {2, 12020, 50, false}};

// Rows sort by what their columns stand for: marked rows first, dates, sizes and packed sizes by value,
// the texts without regard to the case of ASCII letters (so the ratio sorts as text).
class TZIPEntryItem : public QTreeWidgetItem {
public:
    // The base constructor puts the row into the list at once, while its texts are still empty;
    // that is why Prepare fills the list with sorting off.
    TZIPEntryItem(QTreeWidget* list, const TZIPFileEntry& entry)
        : QTreeWidgetItem(list), Time(entry.Time), Size(entry.Size), Packed(entry.CompressedSize)
    {
    }
    // Called by the tree widget when it sorts. Date and sizes are compared by the values kept in
    // the row, since their shown texts are formatted for the locale or with thousands separators
    // and would sort wrongly.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // The cast holds because Prepare fills the list with TZIPEntryItem rows; a row of another
        // class in this list would break it.
        const auto& row = static_cast<const TZIPEntryItem&>(other);
        switch (treeWidget() ? treeWidget()->sortColumn() : NameColumn) {
        case MarkColumn:
            // True just for a marked row against an unmarked one. Two marked rows are equal, which
            // keeps the ordering strict, as sorting requires.
            return checkState(MarkColumn) == Qt::Checked && row.checkState(MarkColumn) != Qt::Checked;
        case DateColumn:
            return Time < row.Time;
        case SizeColumn:
            return Size < row.Size;
        case PackedColumn:
            return Packed < row.Packed;
        default: {
            const int column = treeWidget()->sortColumn();
            return text(column).compare(row.text(column), Qt::CaseInsensitive) < 0;
        }
        }
    }

private:
    // Copies of the entry's values, so sorting needs no access to the archive's directory.
    QDateTime Time;
    qint64 Size, Packed;
};

// The extension list the ZIP filter marks by: 1 the general one, 2 the window's own, 0 none.
const QString* FilterExtensions(const TProgrammOptions& options)
{
    if (options.UseFilterModeZIP == 1)
        return &options.DownloadExtensions;
    if (options.UseFilterModeZIP == 2)
        return &options.ZIPDownloadExtensions;
    // Null tells the caller to leave the marks as they are, which differs from an empty list: that
    // one would unmark every row.
    return nullptr;
}

} // namespace

// The window is complete after this but has no rows and no texts; those come with Prepare.
// ConfirmSwitch gets the message box as its default and can be replaced before the window is
// shown. The box's result 6 alone counts as consent, any other answer is a no.
TZIPFilesForm::TZIPFilesForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ZIPFilesForm"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint);
    resize(649, 435);
    BuildControls();
    ConfirmSwitch = [this] {
        return MainWindowServices()->ShowMessageDialog({.Kind = mkQuestion,
                                                        .Title = Text(lsGeneralMessages, 13054),
                                                        .Text = Text(lsUserMessages, 14145),
                                                        .Seconds = 30,
                                                        .Buttons = "YES NO",
                                                        .DefaultButton = "YES"}) == 6;
    };
}

QString TZIPFilesForm::Text(int section, int id) const
{
    return InterfaceTextOrNumber(section, id);
}

// Creates the widgets and actions once and wires them. No captions are set here: they depend on
// the language and the record, and ApplyTexts can set them again at any time.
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
    FilterSpeedButton = new QToolButton(this);
    FilterSpeedButton->setObjectName(QStringLiteral("FilterSpeedButton"));
    OkSpeedButton = new QPushButton(this);
    OkSpeedButton->setObjectName(QStringLiteral("OkSpeedButton"));
    OkSpeedButton->setDefault(true);
    CancelSpeedButton = new QPushButton(this);
    CancelSpeedButton->setObjectName(QStringLiteral("CancelSpeedButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(NoteLabel, 1);
    buttons->addWidget(FilterSpeedButton);
    buttons->addWidget(OkSpeedButton);
    buttons->addWidget(CancelSpeedButton);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // The entry text takes the free room on the left of the status bar; the other three are
    // permanent widgets and keep to the right.
    EntryPanel = new QLabel(StatusBar);
    MarkedPanel = new QLabel(StatusBar);
    CountPanel = new QLabel(StatusBar);
    FilterPanel = new QLabel(StatusBar);
    FilterPanel->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
    StatusBar->addWidget(EntryPanel, 1);
    StatusBar->addPermanentWidget(MarkedPanel);
    StatusBar->addPermanentWidget(CountPanel);
    StatusBar->addPermanentWidget(FilterPanel);
    EntryPanel->setObjectName(QStringLiteral("EntryPanel"));
    MarkedPanel->setObjectName(QStringLiteral("MarkedPanel"));
    CountPanel->setObjectName(QStringLiteral("CountPanel"));
    FilterPanel->setObjectName(QStringLiteral("FilterPanel"));
    layout->addWidget(TextLabel);
    layout->addWidget(ListView, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar);

    // Makes an action owned by the form. The slot takes no argument, so the checked flag that
    // triggered carries is dropped.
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
    // For a scrolling widget the requested position is given in coordinates of the viewport, so
    // the viewport has to do the mapping; the list itself would be off by its header and frame.
    connect(ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(ListView->viewport()->mapToGlobal(at)); });
    // The button goes through the action, and a disabled action ignores trigger, so OK has a
    // single place that decides whether it is available.
    connect(OkSpeedButton, &QPushButton::clicked, OkButtonAction, &QAction::trigger);
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { done(Cancelled); });
    connect(FilterSpeedButton, &QToolButton::clicked, this, [this] { FilterSpeedButtonClick(); });
    // The list handles Space itself, so the key has to be caught before it gets there; see
    // eventFilter.
    ListView->installEventFilter(this);
    // Marks set by code arrive here as well as clicks, so SetMarks and the filter need no refresh
    // of their own. UpdateActions in turn must not change any row, or it would call itself again.
    connect(ListView, &QTreeWidget::itemChanged, this, [this] { UpdateActions(); });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
}

// Sets each text that depends on the language, the record or the filter options. It can be
// repeated: FilterSpeedButtonClick calls it again because the filter window may have changed the
// mode shown in the panel's tool tip.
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
    FilterSpeedButton->setText(Text(8, 30930));
    EntryPanel->setToolTip(Text(2, 12011));
    MarkedPanel->setToolTip(Text(8, 30941));
    CountPanel->setToolTip(Text(8, 30940));
    const TProgrammOptions* options = Record ? Record->Options : nullptr;
    FilterPanel->setToolTip(options && options->UseFilterMode != 0 ? Text(8, 30942) : Text(8, 30943));
    OkSpeedButton->setText(Text(lsGeneralMessages, 13011));
    CancelSpeedButton->setText(Text(lsGeneralMessages, 13014));
}

// The share saved by packing: 1000 bytes packed to 400 give "60%". An entry that grew gives a
// negative figure, so 100 bytes packed to 112 show "-12%". The check for size also keeps the
// division from a zero divisor.
QString TZIPFilesForm::RatioText(qint64 size, qint64 packed)
{
    if (size <= 0)
        return {};
    return QString::number(RoundHalfEven((1.0 - double(packed) / double(size)) * 100.0)) + QLatin1Char('%');
}

// Binds the window to the record and rebuilds the rows from its directory. False means there is
// nothing to show, and the list is then empty. The record is kept by pointer, not copied, so it
// has to be checked again after anything that runs an event loop.
bool TZIPFilesForm::Prepare(TDownloadFileData& record)
{
    Record = &record;
    // Kept apart from the pointer, so that the list can be asked for the download without reading
    // a record that may be gone.
    RecordID = record.ID;
    ListView->clear();
    if (!record.Zip || record.Zip->Entries.empty())
        return false;
    // With sorting on, a new row could move as soon as its text is set, and the list would be
    // sorted again and again while it fills.
    ListView->setSortingEnabled(false);
    // Setting a check state would otherwise run UpdateActions on a half-built row that does not
    // have its entry index yet. The signals stay blocked until the method returns, hence the
    // explicit UpdateActions at the end.
    QSignalBlocker quiet(ListView);
    for (size_t i = 0; i < record.Zip->Entries.size(); ++i) {
        const TZIPFileEntry& entry = record.Zip->Entries[i];
        if (entry.Name.isEmpty())
            continue;
        // Splits the name after its last slash: "docs/a.txt" becomes "a.txt" in "docs/". Without a
        // slash the index is -1, so the whole text is the name and the path is empty. A folder
        // entry such as "docs/" gets an empty name and shows its path.
        const qsizetype slash = entry.Name.lastIndexOf(QLatin1Char('/'));
        auto* item = new TZIPEntryItem(ListView, entry);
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
        ShowRowIcon(item, item->text(NameColumn));
    }
    // Switching sorting back on sorts the finished rows once, by the column chosen in the header.
    ListView->setSortingEnabled(true);
    ApplyTexts();
    UpdateActions();
    return true;
}

// Runs the window until it is closed and passes its result code on. Without a directory or entries
// it returns at once and nothing is shown.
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
    // Entries with a size decide changed and fileMarked, while allMarked and the counts take in
    // folders too. Marking a folder alone therefore does not enable OK, unless that makes every
    // row marked.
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
    // Remembers why OK is enabled. If two files were both selected before and both are still
    // marked, nothing changed but all is marked, and OkExecute answers AllMarkedUnchanged instead
    // of Cancelled.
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
    // All four values go into one arg call, which replaces them in a single pass. With chained
    // calls a file name containing "%2" would be taken for a placeholder.
    EntryPanel->setText(current.isEmpty()
                            ? QString()
                            : QStringLiteral("%1%2  (%3 %4)")
                                  .arg(current[0]->text(PathColumn), current[0]->text(NameColumn),
                                       current[0]->text(PackedColumn), bytes));
}

// Works in four steps: bring the folder marks in line with the files, ask if much is already
// downloaded, write the marks into the entries, and end with the matching result. The entries are
// not touched before the question is answered.
void TZIPFilesForm::OkExecute()
{
    // Takes the state afresh, so the decision below rests on the marks as they are now.
    UpdateActions();
    if (!OkButtonAction->isEnabled() || !Record || !Record->Zip)
        return;
    auto& entries = Record->Zip->Entries;
    const auto entryOf = [&entries](const QTreeWidgetItem* item) -> TZIPFileEntry& {
        return entries[item->data(MarkColumn, kEntryRole).toULongLong()];
    };
    // A folder is fetched only for the marked files below it.
    QList<QTreeWidgetItem*> items;
    // The rows are gathered first because a changed mark can move its row when the list is sorted
    // by the mark column; the pointers stay valid, the positions do not.
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        items << ListView->topLevelItem(i);
    for (QTreeWidgetItem* folder : items) {
        // A size of 0 is what makes an entry count as a folder here.
        if (entryOf(folder).Size > 0)
            continue;
        const QString prefix = entryOf(folder).Name;
        // "docs/" gets its mark when, say, "docs/a.txt" is marked, and loses it when no other
        // marked name begins with "docs/". The folder is left out of the search, as its name would
        // match itself.
        const bool below = std::any_of(items.begin(), items.end(), [&](const QTreeWidgetItem* other) {
            return other != folder && Marked(other) && entryOf(other).Name.startsWith(prefix);
        });
        folder->setCheckState(MarkColumn, below ? Qt::Checked : Qt::Unchecked);
    }
    // At first this says that something is marked at all, which is the condition for asking.
    // Further down it comes to mean that at least one entry's flag really changed.
    bool changed =
        std::any_of(items.begin(), items.end(), [this](const QTreeWidgetItem* i) { return Marked(i); });
    Refused = false;
    if (changed && Record->DownloadedSize > Record->Zip->DirectorySize + kSwitchQuestionBytes) {
        // Taken before the question: afterwards the record may be gone and must not be read until
        // the list has confirmed it.
        TDownloadFileList* const list = Record->List;
        const bool yes = ConfirmSwitch();
        // The question's event loop may have removed the download or its directory.
        if ((list && list->FindByID(RecordID) != Record) || !Record->Zip ||
            Record->Zip->Entries.size() != entries.size()) {
            done(Cancelled);
            return;
        }
        // A no leaves the entries untouched and keeps the window open with its marks, because
        // neither result below is given then.
        if (!yes) {
            changed = false;
            Refused = true;
        }
    }
    if (changed) {
        bool any = false;
        for (QTreeWidgetItem* item : items) {
            TZIPFileEntry& entry = entryOf(item);
            // The comparison has to come before the assignment, which makes both sides equal.
            any = any || entry.Selected != Marked(item);
            entry.Selected = Marked(item);
        }
        changed = any;
    }
    // Marks equal to the old flags are no change: the result is then AllMarkedUnchanged or
    // Cancelled, although the flags were written.
    if (changed)
        done(SelectionChanged);
    else if (!Refused)
        done(AllMarkedCase ? AllMarkedUnchanged : Cancelled);
}

// The desktop's picture for the entry's type, found by its name alone: nothing is written for it.
void TZIPFilesForm::ShowRowIcon(QTreeWidgetItem* item, const QString& name)
{
    // A name without a dot has no type to look up, and a failed lookup leaves the row without a
    // picture.
    QPixmap small;
    if (name.contains(QLatin1Char('.')) &&
        GetFileTypeIcons(RemoveInvalidFileNameChars(name), nullptr, &small) && !small.isNull())
        item->setIcon(MarkColumn, QIcon(small));
}

// Opens the filter window and then marks the rows by the extension list it leaves in force. These
// marks replace the ones set by hand: a row whose extension is not listed is unmarked.
void TZIPFilesForm::FilterSpeedButtonClick()
{
    TProgrammOptions* options = Record ? Record->Options : nullptr;
    if (!options)
        return;
    TAllFilterForm filter(this, *options);
    // Read before the window opens, for the same reason as in OkExecute.
    const TDownloadFileList* list = Record->List;
    const int result = filter.Execute(5);
    // The filter window let anything happen: the download may have gone.
    if ((list && list->FindByID(RecordID) != Record) || !Record->Zip)
        return;
    if (result != Cancelled) {
        if (const QString* extensions = FilterExtensions(*options)) {
            // Blanks around both the list and the suffix make whole words match: with "zip rar"
            // the suffix "rar" is found as " RAR ", while "ra" is not. Of "a.tar.gz" the suffix is
            // "gz".
            const QString words = ' ' + extensions->toUpper() + ' ';
            for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = ListView->topLevelItem(i);
                const QString suffix = QFileInfo(item->text(NameColumn)).suffix().toUpper();
                const bool listed = !suffix.isEmpty() && words.contains(' ' + suffix + ' ');
                item->setCheckState(MarkColumn, listed ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    ApplyTexts();
}

// Space flips the mark of every selected row and of the focused one, each on its own.
void TZIPFilesForm::ToggleSelectedMarks()
{
    // Works on a copy of the selection, so rows that move while their marks change are still
    // flipped exactly once. The focused row is added if it is not selected.
    QList<QTreeWidgetItem*> rows = ListView->selectedItems();
    if (QTreeWidgetItem* current = ListView->currentItem(); current && !rows.contains(current))
        rows << current;
    for (QTreeWidgetItem* item : rows)
        item->setCheckState(MarkColumn, Marked(item) ? Qt::Unchecked : Qt::Checked);
}

// Returning true keeps Space from the list, which would otherwise flip the focused row's check box
// a second time and undo the change.
bool TZIPFilesForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        ToggleSelectedMarks();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// F1 without modifiers is used up here even when no help handler is set. Other keys go on to
// QDialog, which closes on Escape and presses the default button on Enter.
void TZIPFilesForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (ShowHelpContents)
            ShowHelpContents();
        return;
    }
    QDialog::keyPressEvent(event);
}
