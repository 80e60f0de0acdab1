/*
 * Shows the site password list as rows and lets the user add, edit, delete and sort its entries.
 * Rows are created in the order of the list's Items, and the selected row number is what finds an
 * entry again, so the handlers rebuild the rows through RefreshSiteList after working on the list.
 * Deleting and sorting act on the shared list at once, while the context menu check box goes
 * through the form's fill and store steps. The list may be absent, so code that uses it tests for
 * null.
 */
#include "dialogs/settings/SiteManagerPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/SitePasswordList.h"
#include "dialogs/settings/ListViewKeys.h"
#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/OptionsF.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/ProxyList.h"
#include "dialogs/settings/SitePasswordF.h"
#include "engine/list/StartDownload.h"

using namespace OptionsControls;

namespace {

// Position of the password in RowCells, in ColumnTexts and in the column numbers passed to
// SortByColumn; moving a column means changing them together.
constexpr int PasswordColumn = 2;

// Column captions: section and text id.
constexpr int ColumnTexts[][2] = {{lsOptionsForm, 15252}, {lsOptionsForm, 15253}, {lsOptionsForm, 15254},
                                  {lsOptionsForm, 15260}, {lsOptionsForm, 15255}, {lsOptionsForm, 15259},
                                  {lsOptionsForm, 15261}, {lsOtherForms, 30619}};

// Zero and negative limits leave the cell blank.
QString PositiveOrEmpty(int value)
{
    return value > 0 ? QString::number(value) : QString();
}

// A row never shows a password, only how long it is.
QStringList RowCells(const TSitePassword& entry)
{
    // Node ids below 2 are not looked up; an unknown id or a missing node list leaves the cell
    // empty.
    const TMyNode* node = entry.NodeID >= 2 && MyNodeList() ? MyNodeList()->FindNode(entry.NodeID) : nullptr;
    // The cast gives null for a missing list as well as for another type, and the proxy cell is
    // then empty.
    const auto* proxies = dynamic_cast<const TProxyList*>(ProxyList());
    return {entry.Site,
            entry.User,
            QString(entry.Password.size(), '*'),
            node ? node->Name : QString(),
            entry.SaveTo,
            PositiveOrEmpty(entry.MaxSections),
            PositiveOrEmpty(entry.MaxDownloads),
            entry.ProxyID > 0 && proxies ? proxies->GetDisplayText(entry.ProxyID) : QString()};
}

class TSiteManagerPage : public TOptionsPage {
public:
    TSiteManagerPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
    {
        CreateControls(sheet);
        // The constructor leaves the table empty; rows appear when the form calls this hook, which
        // captures the page and so needs it alive.
        form.RefreshSiteListHook = [this] { RefreshSiteList(); };
        form.OnFill(TOptionsFill::FTPExplorerPortal, [this] {
            UseSiteManagerContextMenuCheckBox->setChecked(Form.Options->UseSiteManagerContextMenu);
        });
        // The check box is saved in the step that the scheduler page also joins, and this part
        // does not refuse.
        form.OnStore(TOptionsStore::Scheduler, [this] {
            Form.Options->UseSiteManagerContextMenu = UseSiteManagerContextMenuCheckBox->isChecked();
            return TStoreResult::Stored;
        });
        JoinLanguage();
    }

private:
    void CreateControls(QWidget* sheet);
    void ApplyLanguageTexts() override;
    void RefreshSiteList();
    void UpdateActions();
    int SelectedRow() const;
    void AddSPSpeedButtonClick();
    void ChangeSPActionExecute();
    void DeleteSPActionExecute();
    void SPListViewColumnClick(int column);

    QTreeWidget* SPListView = nullptr;
    QPushButton* AddSPSpeedButton = nullptr;
    QPushButton* EditSPSpeedButton = nullptr;
    QPushButton* DeleteSPSpeedButton = nullptr;
    QCheckBox* UseSiteManagerContextMenuCheckBox = nullptr;
};

void TSiteManagerPage::CreateControls(QWidget* sheet)
{
    SPListView = Named(new QTreeWidget(sheet), "SPListView");
    SPListView->setRootIsDecorated(false);
    SPListView->setColumnCount(int(std::size(ColumnTexts)));
    SPListView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sections must be clickable for sectionClicked to be emitted. The widget's own sorting stays
    // off: it would reorder the rows apart from the list, and row numbers would then pick the
    // wrong entries.
    SPListView->header()->setSectionsClickable(true);
    SPListView->header()->setSortIndicatorShown(false);
    AddSPSpeedButton = Named(new QPushButton(sheet), "AddSPSpeedButton");
    EditSPSpeedButton = Named(new QPushButton(sheet), "EditSPSpeedButton");
    DeleteSPSpeedButton = Named(new QPushButton(sheet), "DeleteSPSpeedButton");
    for (QPushButton* button : {AddSPSpeedButton, EditSPSpeedButton, DeleteSPSpeedButton})
        button->setAutoDefault(false);
    UseSiteManagerContextMenuCheckBox = Named(new QCheckBox(sheet), "UseSiteManagerContextMenuCheckBox");
    new TListViewKeys(SPListView, EditSPSpeedButton, DeleteSPSpeedButton);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddSPSpeedButton);
    buttons->addWidget(EditSPSpeedButton);
    buttons->addWidget(DeleteSPSpeedButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(SPListView, 1);
    layout->addLayout(buttons);
    layout->addWidget(UseSiteManagerContextMenuCheckBox);

    connect(AddSPSpeedButton, &QPushButton::clicked, this, &TSiteManagerPage::AddSPSpeedButtonClick);
    connect(EditSPSpeedButton, &QPushButton::clicked, this, &TSiteManagerPage::ChangeSPActionExecute);
    // A double-click bypasses the Edit button's enabled state, so ChangeSPActionExecute checks for
    // an entry itself.
    connect(SPListView, &QTreeWidget::itemDoubleClicked, this, &TSiteManagerPage::ChangeSPActionExecute);
    connect(DeleteSPSpeedButton, &QPushButton::clicked, this, &TSiteManagerPage::DeleteSPActionExecute);
    connect(SPListView, &QTreeWidget::itemSelectionChanged, this, &TSiteManagerPage::UpdateActions);
    connect(SPListView->header(), &QHeaderView::sectionClicked, this,
            &TSiteManagerPage::SPListViewColumnClick);
    // clicked, unlike toggled, is not emitted by setChecked, so filling the box does not count as
    // a change.
    connect(UseSiteManagerContextMenuCheckBox, &QCheckBox::clicked, &Form,
            &TOptionsForm::ApplyBtnStateChange);
}

void TSiteManagerPage::ApplyLanguageTexts()
{
    QStringList captions;
    for (const auto& [section, id] : ColumnTexts)
        captions << InterfaceText(section, id);
    SPListView->setHeaderLabels(captions);
    AddSPSpeedButton->setText(InterfaceText(lsGeneralMessages, 13084));
    AddSPSpeedButton->setToolTip(InterfaceText(lsOptionsForm, 15256));
    EditSPSpeedButton->setText(InterfaceText(lsGeneralMessages, 13091));
    EditSPSpeedButton->setToolTip(InterfaceText(lsOptionsForm, 15257));
    DeleteSPSpeedButton->setText(InterfaceText(lsGeneralMessages, 13085));
    DeleteSPSpeedButton->setToolTip(InterfaceText(lsOptionsForm, 15258));
    UseSiteManagerContextMenuCheckBox->setText(InterfaceText(lsOptionsForm, 15262));
}

void TSiteManagerPage::RefreshSiteList()
{
    // Override cursors stack, so this needs its restore below; a return in between would leave the
    // wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The selection is kept by position, not by entry. With rows 0 to 4, deleting row 2 selects
    // the entry that followed it; after deleting row 4, topLevelItem gives null and nothing is
    // selected.
    const int row = SelectedRow();
    SPListView->clear();
    if (const TSitePasswordList* list = SitePasswordList())
        for (const auto& entry : list->Items)
            new QTreeWidgetItem(SPListView, RowCells(*entry));
    if (QTreeWidgetItem* item = SPListView->topLevelItem(row))
        SPListView->setCurrentItem(item);
    QApplication::restoreOverrideCursor();
    // Called outright, so the buttons are also right when no row could be selected again.
    UpdateActions();
}

void TSiteManagerPage::UpdateActions()
{
    const bool chosen = SitePasswordList() && SelectedRow() >= 0;
    EditSPSpeedButton->setEnabled(chosen);
    DeleteSPSpeedButton->setEnabled(chosen);
}

int TSiteManagerPage::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = SPListView->selectedItems();
    return selected.isEmpty() ? -1 : SPListView->indexOfTopLevelItem(selected.front());
}

void TSiteManagerPage::AddSPSpeedButtonClick()
{
    TSitePasswordForm editor(&Form);
    // Null stands for no existing entry. The result is not looked at: the rows are rebuilt whether
    // or not an entry was added.
    editor.Execute(nullptr);
    RefreshSiteList();
}

void TSiteManagerPage::ChangeSPActionExecute()
{
    TSitePasswordList* list = SitePasswordList();
    // SelectedRow gives -1 without a selection, so this relies on GetItem answering such a row
    // with null.
    if (TSitePassword* entry = list ? list->GetItem(SelectedRow()) : nullptr) {
        TSitePasswordForm editor(&Form);
        editor.Execute(entry);
    }
    RefreshSiteList();
}

void TSiteManagerPage::DeleteSPActionExecute()
{
    TSitePasswordList* list = SitePasswordList();
    const TSitePassword* entry = list ? list->GetItem(SelectedRow()) : nullptr;
    if (!entry)
        return;
    // Copied now because entry may be gone by the time the question is answered.
    const int id = entry->ID;
    const int answer = MainWindowServices()->ShowMessageDialog(
        {.Kind = mkQuestion,
         .Title = InterfaceText(lsGeneralMessages, 13054),
         .Text = FormatMessageText(InterfaceText(lsUserMessages, 14079), entry->Site),
         .Seconds = 60,
         .Buttons = QStringLiteral("YES NO"),
         .DefaultButton = QStringLiteral("YES")});
    // The question let anything happen: the entry is found again by its ID.
    list = SitePasswordList();
    if (answer == mrYes && list)
        for (int index = 0; index < list->Count(); ++index)
            if (list->GetItem(index)->ID == id) {
                // Deleting shifts the later entries, so the loop ends here. If the entry has
                // vanished meanwhile, no ID matches and nothing is deleted.
                list->DeleteItem(index);
                break;
            }
    RefreshSiteList();
}

// Passwords are never a sort key: the order would tell something about them.
void TSiteManagerPage::SPListViewColumnClick(int column)
{
    TSitePasswordList* list = SitePasswordList();
    if (column == PasswordColumn || !list)
        return;
    list->SortByColumn(column);
    SPListView->header()->setSortIndicatorShown(true);
    // SortColumn is read after sorting: its sign gives the direction, negative for descending.
    SPListView->header()->setSortIndicator(column,
                                           list->SortColumn < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    RefreshSiteList();
}

} // namespace

// The form's hook and callbacks hold the page's address, so the page has to outlive their last
// call.
void BuildSiteManagerPage(TOptionsForm& form, QWidget* sheet)
{
    new TSiteManagerPage(form, sheet);
}
