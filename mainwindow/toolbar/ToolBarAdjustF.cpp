/*
 * Lets the user order and tick a toolbar's entries and stores the result as a row of numbers.
 * Execute takes a target with the entries, the store and the caption switch, fills the list and
 * runs modally. Until OK the list is the only working state: moves, drags and ticks change its
 * rows and nothing else, and UpdateActions keeps the buttons in step with them. OkActionExecute
 * then has SaveLayout write the rows in the order Execute reads them, and passes on the caption
 * switch. The result is 1 when the layout was stored and 2 otherwise.
 */
#include "mainwindow/toolbar/ToolBarAdjustF.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/Language.h"
#include "core/Reg3rk.h"

namespace {

// Added to the ID of a ticked entry in the stored layout: 107 is entry 7 shown, 7 the same entry
// hidden. IDs must stay below 100, or a hidden entry would read as a shown one.
constexpr int ShownOffset = 100;
const QString SeparatorCaption = QStringLiteral("-------------------------");

QPushButton* MakeButton(const char* name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    // Otherwise a focused button in a dialog would take the Enter key; this way it stays with OK,
    // the default button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TToolBarAdjustForm::TToolBarAdjustForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ToolBarAdjustForm"));
    setModal(true);
    resize(358, 326);
    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setWordWrap(true);
    ListView = new QListWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setDragDropMode(QAbstractItemView::InternalMove);
    ListView->setDefaultDropAction(Qt::MoveAction);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    UpButton = MakeButton("UpButton", this);
    DownButton = MakeButton("DownButton", this);
    ResetButton = MakeButton("ResetButton", this);
    OkButton = MakeButton("OkButton", this);
    OkButton->setDefault(true);
    CancelButton = MakeButton("CancelButton", this);
    UseToolButtonCaptionCheckBox = new QCheckBox(this);
    UseToolButtonCaptionCheckBox->setObjectName(QStringLiteral("UseToolButtonCaptionCheckBox"));
    UpButton->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    DownButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ResetButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    auto* side = new QVBoxLayout;
    side->addWidget(UpButton);
    side->addWidget(DownButton);
    side->addWidget(ResetButton);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(ListView, 1);
    middle->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(UseToolButtonCaptionCheckBox);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NoteLabel);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    connect(UpButton, &QPushButton::clicked, this, &TToolBarAdjustForm::UpActionExecute);
    connect(DownButton, &QPushButton::clicked, this, &TToolBarAdjustForm::DownActionExecute);
    connect(ResetButton, &QPushButton::clicked, this, &TToolBarAdjustForm::ResetButtonClick);
    connect(OkButton, &QPushButton::clicked, this, &TToolBarAdjustForm::OkActionExecute);
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    // Selection, ticks and drags all lead to UpdateActions, since each can change which buttons
    // make sense.
    connect(ListView, &QListWidget::currentRowChanged, this, &TToolBarAdjustForm::UpdateActions);
    connect(ListView, &QListWidget::itemChanged, this, &TToolBarAdjustForm::UpdateActions);
    connect(ListView->model(), &QAbstractItemModel::rowsMoved, this, &TToolBarAdjustForm::UpdateActions);
    // Target is still empty here; Execute sets the texts again because the check box's wording
    // depends on the target.
    ApplyLanguageTexts();
}

void TToolBarAdjustForm::ApplyLanguageTexts()
{
    setWindowTitle(InterfaceText(lsOtherForms, 31300));
    NoteLabel->setText(InterfaceText(lsOtherForms, 31310));
    UpButton->setText(InterfaceText(lsOtherForms, 31311));
    DownButton->setText(InterfaceText(lsOtherForms, 31312));
    ResetButton->setText(InterfaceText(lsOtherForms, 31313));
    UseToolButtonCaptionCheckBox->setText(
        InterfaceText(lsOtherForms, Target.CaptionsPossible ? 31314 : 31315));
    OkButton->setText(InterfaceText(lsGeneralMessages, 13011));
    CancelButton->setText(InterfaceText(lsGeneralMessages, 13014));
}

// Negative IDs match nothing, so an entry that has one can't come from a stored layout.
const TToolBarAdjustEntry* TToolBarAdjustForm::EntryOf(int id) const
{
    for (const TToolBarAdjustEntry& entry : Target.Entries)
        if (entry.ID == id && id >= 0)
            return &entry;
    return nullptr;
}

void TToolBarAdjustForm::AddLine(int row, const TToolBarAdjustEntry& entry, bool shown)
{
    auto* item = new QListWidgetItem(entry.Separator ? SeparatorCaption : entry.Caption);
    if (!Target.IsFTPExplorer && !entry.Separator)
        item->setIcon(entry.Picture);
    // The ID travels with the row through moves and drags; UpdateActions and SaveLayout identify
    // the entry by it.
    item->setData(Qt::UserRole, entry.ID);
    // Rows can be dragged but not dropped on, so a drag ends between two rows and never on top of
    // one.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) &
                   ~Qt::ItemIsDropEnabled & ~Qt::ItemIsEditable);
    item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    // Inserted only when complete, so that setting its data and tick doesn't raise itemChanged for
    // a half-built row.
    ListView->insertItem(row, item);
}

int TToolBarAdjustForm::Execute(const TToolBarAdjustTarget& target)
{
    // The entries are copied, but Store and Captions still point to the caller's objects, which
    // must outlive the window.
    Target = target;
    if (!Target.Store)
        return 2;
    ListView->clear();
    // Words run from the toolbar's right end, so each one goes in at the top.
    const QStringList words = Target.Store->ReadSetting(Target.LayoutSetting).split(' ', Qt::SkipEmptyParts);
    // For "7 105 103 " the list ends up as 103, 105, 7 from the top: entries 3 and 5 shown, 7
    // hidden. A word that isn't a number ends the reading but keeps the rows so far; an unknown ID
    // is passed over.
    for (const QString& word : words) {
        bool ok = false;
        const int value = word.toInt(&ok);
        if (!ok)
            break;
        const bool shown = value >= ShownOffset;
        if (const TToolBarAdjustEntry* entry = EntryOf(shown ? value - ShownOffset : value))
            AddLine(0, *entry, shown);
    }
    // A layout that is empty or yields no known entry starts from the defaults.
    if (ListView->count() == 0)
        ResetButtonClick();
    UseToolButtonCaptionCheckBox->setEnabled(Target.CaptionsPossible && Target.Captions);
    UseToolButtonCaptionCheckBox->setChecked(Target.CaptionsPossible && Target.Captions && *Target.Captions);
    ApplyLanguageTexts();
    ListView->setCurrentRow(0);
    UpdateActions();
    // Closing the window by its frame gives 0, which counts as cancelled like 2.
    return exec() == 1 ? 1 : 2;
}

// Refills the list in the target's order with the default ticks. The stored layout stays untouched
// until OK.
void TToolBarAdjustForm::ResetButtonClick()
{
    ListView->clear();
    for (const TToolBarAdjustEntry& entry : Target.Entries)
        if (entry.ID >= 0)
            AddLine(ListView->count(), entry, entry.Default);
    UpdateActions();
}

void TToolBarAdjustForm::MoveSelected(int by)
{
    const int row = ListView->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= ListView->count())
        return;
    // Taking the item out hands it over with its tick and ID, and inserting it gives it back to
    // the list. The selection has to be set again so that repeated clicks move the same row.
    QListWidgetItem* item = ListView->takeItem(row);
    ListView->insertItem(to, item);
    ListView->setCurrentRow(to);
    UpdateActions();
}

void TToolBarAdjustForm::UpActionExecute()
{
    MoveSelected(-1);
}

void TToolBarAdjustForm::DownActionExecute()
{
    MoveSelected(1);
}

// OK needs a ticked line that is not a separator: a toolbar of separators alone shows nothing.
void TToolBarAdjustForm::UpdateActions()
{
    const int row = ListView->currentRow();
    UpButton->setEnabled(row > 0);
    // With no current row the index is -1, and both move buttons are disabled.
    DownButton->setEnabled(row >= 0 && row < ListView->count() - 1);
    bool any = false;
    for (int i = 0; i < ListView->count() && !any; ++i) {
        const QListWidgetItem* item = ListView->item(i);
        const TToolBarAdjustEntry* entry = EntryOf(item->data(Qt::UserRole).toInt());
        any = item->checkState() == Qt::Checked && entry && !entry->Separator;
    }
    OkButton->setEnabled(any);
}

bool TToolBarAdjustForm::SaveLayout()
{
    QString layout;
    // Written from the bottom row up, the reverse of how Execute inserts them: rows 103, 105, 7
    // become "7 105 103 " again.
    for (int i = ListView->count() - 1; i >= 0; --i) {
        const QListWidgetItem* item = ListView->item(i);
        const int id = item->data(Qt::UserRole).toInt();
        layout += QString::number(item->checkState() == Qt::Checked ? id + ShownOffset : id) + ' ';
    }
    // False when there is no store or the write fails.
    return Target.Store && Target.Store->WriteSetting(Target.LayoutSetting, layout);
}

void TToolBarAdjustForm::OkActionExecute()
{
    // Counts the ticks afresh, so the decision rests on the list as it is now.
    UpdateActions();
    if (!OkButton->isEnabled())
        return;
    // A failed write ends like a cancel, before the caption switch is touched, so the caller keeps
    // its old toolbar and setting.
    if (!SaveLayout()) {
        done(2);
        return;
    }
    if (UseToolButtonCaptionCheckBox->isEnabled() && Target.Captions &&
        UseToolButtonCaptionCheckBox->isChecked() != *Target.Captions) {
        *Target.Captions = UseToolButtonCaptionCheckBox->isChecked();
        // Called only on a real change, after the new value is in place.
        if (Target.CaptionsChanged)
            Target.CaptionsChanged();
    }
    done(1);
}

void TToolBarAdjustForm::keyPressEvent(QKeyEvent* event)
{
    // Handled here so that Escape ends with 2, as the cancel button does.
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    // F1 is consumed even when the target offers no help.
    if (event->key() == Qt::Key_F1) {
        if (Target.ShowHelpContents)
            Target.ShowHelpContents();
        return;
    }
    QDialog::keyPressEvent(event);
}
