// The View menu's column choice and the program-wide keys that the menus do not show:
// Ctrl+N adds a download, Ctrl+F3 and Ctrl+Shift+F open the web search.
#include "mainwindow/MainF.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QTableView>

#include "mainwindow/MainActionList.h"
#include "mainwindow/UrlWordBreak.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/portal/MainFPortal.h"

namespace {

// The web-search window on the category it showed last.
constexpr int kLastSearchCategory = -1;

} // namespace

void TMainForm::RegisterWindowKeys()
{
    new TUrlWordBreak(this);
    const auto addKey = [this](const char* name, const QKeySequence& key, std::function<void()> run) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setObjectName(QLatin1String(name));
        connect(shortcut, &QShortcut::activated, this, std::move(run));
    };
    addKey("AddDownloadShortcut", QKeySequence(Qt::CTRL | Qt::Key_N),
           [this] { ActionList->Execute(QStringLiteral("AddDownloadAction"), TMainActionList::ByUser); });
    const auto webSearch = [this] {
        if (PortalObject && PortalObject->ShowSearchWindow)
            PortalObject->ShowSearchWindow(kLastSearchCategory);
    };
    addKey("WebSearchShortcut", QKeySequence(Qt::CTRL | Qt::Key_F3), webSearch);
    addKey("WebSearchFindShortcut", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), webSearch);
}

// The columns of the list shown, as the headers' own menus offer them.
void TMainForm::BuildViewColumnsMenu()
{
    QMenu* view = ActionList->Menu(QStringLiteral("ViewMenuItem"));
    auto* columns = new QMenu(view);
    columns->setObjectName(QStringLiteral("ColumnsMenuItem"));
    view->insertMenu(view->actions().value(0), columns);
    QMenu* downloadColumns = ListView->ColumnsMenu();
    auto* historyColumns = HistoryView->findChild<QMenu*>(QStringLiteral("HistoryColumnsListViewPopupMenu"));
    columns->addActions(downloadColumns->actions());
    if (historyColumns)
        columns->addActions(historyColumns->actions());
    connect(columns, &QMenu::aboutToShow, this, [this, downloadColumns, historyColumns] {
        // The headers' menus bring their captions and check marks up to date as they open.
        emit downloadColumns->aboutToShow();
        if (historyColumns)
            emit historyColumns->aboutToShow();
        for (QAction* action : downloadColumns->actions())
            action->setVisible(!IsHistoryShown());
        if (historyColumns)
            for (QAction* action : historyColumns->actions())
                action->setVisible(IsHistoryShown());
    });
    // The headers' menus show all of their own again.
    connect(columns, &QMenu::aboutToHide, this, [downloadColumns, historyColumns] {
        for (QMenu* menu : {downloadColumns, historyColumns})
            if (menu)
                for (QAction* action : menu->actions())
                    action->setVisible(true);
    });
}
