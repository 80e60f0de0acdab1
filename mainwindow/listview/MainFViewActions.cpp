// The View menu's commands for the download list: the category pane, grid lines, the colour mode and
// sorting by the date added; and the list's MD5 check (Ctrl+M).
#include "mainwindow/MainF.h"

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/actions/MD5Check.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/listview/LogPanel.h"

#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QShortcut>
#include <QTableView>

namespace {

struct TColorModeItem {
    const char* Name;
    int Mode;
    int TextID;
};

// The order here is the menu's order. Menu entries are matched to rows by index when the menu
// opens and when texts are applied, so an extra entry in the colour menu would read past this
// table or mix up the modes.
const TColorModeItem ColorModeItems[] = {
    // The modes of the setting: none, alternate rows, by state.
    {"DisabledLVColorModeMenuItem", 0, 11212},
    {"AlternateLVColorModeMenuItem", 1, 11213},
    {"ColorsLVColorModeMenuItem", 2, 11214},
};

// Serves both as index into ListColumnVisible and as the column key for ListViewColumnClick.
constexpr int DateAddedKey = 7;

} // namespace

void TMainForm::RegisterViewActions()
{
    QAction* grid = ActionList->Add(
        QStringLiteral("UseLVGridLinesAction"),
        [this](TMainActionList::TSender) { UseLVGridLinesActionExecute(); },
        [this](QAction& action) { action.setChecked(OptionsObject->UseListViewGridLines); });
    // QAction ignores setChecked while it is not checkable, so the update handler above depends on
    // this line.
    grid->setCheckable(true);
    ActionList->Add(
        QStringLiteral("SortByDateAddedAction"),
        [this](TMainActionList::TSender sender) {
            // Only a command from the user may turn the direction for the next time.
            SortByDateAddedActionExecute(sender == TMainActionList::ByUser);
        },
        [this](QAction& action) { action.setEnabled(ListModel->rowCount() > 0 && !IsHistoryShown()); });
    QMenu* view = ActionList->Menu(QStringLiteral("ViewMenuItem"));
    // This action is not added here; without it the menu simply lacks the entry.
    if (QAction* pane = ActionList->Action(QStringLiteral("UseCategoryAction")))
        view->addAction(pane);
    // Menus and entries start without text; ApplyViewActionTexts fills them in and can be called
    // again for another language.
    AdjustListViewMenu = view->addMenu(QString());
    AdjustListViewMenu->setObjectName(QStringLiteral("AdjustListViewMenuItem"));
    ColorModeMenu = AdjustListViewMenu->addMenu(QString());
    ColorModeMenu->menuAction()->setObjectName(QStringLiteral("LVColorModeAction"));
    // An action group is exclusive by default, so checking one mode unchecks the others.
    auto* modes = new QActionGroup(ColorModeMenu);
    for (const TColorModeItem& item : ColorModeItems) {
        QAction* entry = ColorModeMenu->addAction(QString());
        entry->setObjectName(QLatin1String(item.Name));
        entry->setCheckable(true);
        entry->setActionGroup(modes);
        // triggered comes from a chosen entry, not from setChecked, so marking the current mode
        // when the menu opens does not save the options again.
        connect(entry, &QAction::triggered, this, [this, mode = item.Mode] { SetListColorMode(mode); });
    }
    // Opening the menu checks the current mode's item.
    connect(ColorModeMenu, &QMenu::aboutToShow, this, [this] {
        const QList<QAction*> entries = ColorModeMenu->actions();
        for (int index = 0; index < entries.size(); ++index)
            entries[index]->setChecked(ColorModeItems[index].Mode == OptionsObject->LVColorMode);
    });
    AdjustListViewMenu->addAction(grid);
    view->addAction(ActionList->Action(QStringLiteral("SortByDateAddedAction")));
    auto* md5 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this);
    md5->setObjectName(QStringLiteral("MD5CheckShortcut"));
    connect(md5, &QShortcut::activated, this, [this] { CheckMD5OfSelection(); });
}

// The file of the first selected history record, or of the first selected download when it is complete.
QString TMainForm::SelectedFinishedFile() const
{
    if (IsHistoryShown()) {
        const QList<const THistoryFileData*> records = SelectedHistoryRecords();
        return records.isEmpty() ? QString() : records.first()->FileName;
    }
    const QList<int> ids = SelectedDownloadIDs();
    const TDownloadFileData* record = List && !ids.isEmpty() ? List->FindByID(ids.first()) : nullptr;
    // A download that is not complete gives an empty path, on which CheckMD5OfSelection stops
    // without a message.
    return record && record->State == dsComplete ? record->TargetPath : QString();
}

void TMainForm::CheckMD5OfSelection()
{
    const QString path = SelectedFinishedFile();
    if (path.isEmpty())
        return;
    // Allocated on the heap because the check may outlast this function. Finished is connected
    // before Check starts, so an immediate end is not missed, and deleteLater frees the object
    // only after its own signal has returned.
    auto* check = new TMD5Check(
        this,
        [this](int icon, const QString& title, const QString& text) {
            ShowMessageDialog({.Kind = icon, .Title = title, .Text = text, .Seconds = 30});
        },
        [this](const QString& title, const QString& prompt, QString& answer) {
            // The returned text is empty both for a cancelled dialog and for an empty entry; ok
            // tells them apart.
            bool ok = false;
            answer = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, QString(), &ok);
            return ok;
        });
    connect(check, &TMD5Check::Finished, check, &QObject::deleteLater);
    check->Check(path);
}

void TMainForm::ApplyViewActionTexts()
{
    // Before RegisterViewActions has built the menus there is nothing to name.
    if (!AdjustListViewMenu)
        return;
    AdjustListViewMenu->setTitle(InterfaceText(lsMainMenu, 11210));
    ColorModeMenu->setTitle(InterfaceText(lsMainMenu, 11211));
    const QList<QAction*> entries = ColorModeMenu->actions();
    for (int index = 0; index < entries.size(); ++index)
        entries[index]->setText(InterfaceText(lsMainMenu, ColorModeItems[index].TextID));
    const QPair<const char*, QString> texts[] = {
        {"UseLVGridLinesAction", InterfaceText(lsMainForm, 12025)},
        {"SortByDateAddedAction", InterfaceText(lsMainMenu, 11044)},
    };
    for (const auto& [name, text] : texts)
        if (QAction* action = ActionList->Action(QLatin1String(name))) {
            action->setText(text);
            action->setToolTip(text);
        }
}

void TMainForm::UseLVGridLinesActionExecute()
{
    // The option is the state that counts; the action's check mark follows it in the update
    // handler.
    OptionsObject->UseListViewGridLines = !OptionsObject->UseListViewGridLines;
    const bool on = OptionsObject->UseListViewGridLines;
    ListView->setShowGrid(on);
    HistoryView->setShowGrid(on);
    LogPanel->SetGridLines(on);
    // The explorer may not exist, unlike the two views and the log panel, which are used untested.
    if (Explorer)
        Explorer->ApplyGridLines(on);
    OptionsObject->SaveOptions();
}

void TMainForm::SetListColorMode(int mode)
{
    OptionsObject->LVColorMode = mode;
    OptionsObject->SaveOptions();
    // The view is handed no mode, only asked to repaint, so the option has to be set before.
    ListView->viewport()->update();
}

void TMainForm::SortListViewByDateAdded()
{
    // Passing false puts the alternation back to its start.
    SortByDateAddedActionExecute(false);
}

// With the date-added column shown this is a click on that column; otherwise the list is sorted by it
// and repeated commands alternate the direction.
void TMainForm::SortByDateAddedActionExecute(bool bySender)
{
    if (!List || IsHistoryShown())
        return;
    if (OptionsObject->ListColumnVisible[DateAddedKey]) {
        ListViewColumnClick(DateAddedKey, false);
        return;
    }
    // List is tested a second time because the question comes between the first test and the sort.
    if (!AskBeforeSorting() || !List)
        return;
    // The tag reverses the basic direction, which is IAddItemToBegin. With that option off,
    // repeated user commands pass false, true, false; with it on, true, false, true.
    List->SortByDateAdded(bool(SortByDateAddedTag) != OptionsObject->IAddItemToBegin);
    // The tag becomes 1 only after a user command that found it 0. A sort with bySender false
    // leaves 0, so the next command starts with the basic direction.
    SortByDateAddedTag = SortByDateAddedTag == 0 && bySender ? 1 : 0;
    // The column is hidden here, so no header may go on claiming the order.
    ListView->ClearSortMark();
}
