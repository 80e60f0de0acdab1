#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "mainwindow/portal/PortalSearchHistory.h"

class QAction;
class QStackedWidget;
class QWidget;
class TMainActionList;
class TMainForm;
class TPortalPane;

// The main window's side of the maker's download portal: the pane that shows it in place of the
// download list (made when a portal node is first chosen), the one way to load a portal page, the pages
// about a download that other windows open, the shared search history and the portal and search
// commands of the window.
class TMainFormPortal : public QObject {
    Q_OBJECT
public:
    TMainFormPortal(TMainForm& form, TMainActionList& actions);
    ~TMainFormPortal() override;

    // The web-search window, installed by the program block: opens it on a category (0 to 5), or on the
    // category it showed last (-1). Without it the search commands open nothing.
    std::function<void(int category)> ShowSearchWindow;
    // The news page finished loading in the pane: the news count it shows are read.
    std::function<void()> NewsPageShown;

    // Builds the pane once, into the window's content pages, and answers it.
    QWidget* CreatePortalPane(QStackedWidget* pages);
    TPortalPane* Pane() const { return PortalPane; }
    void TranslatePortalPane();
    // Loads a portal page; a form text makes it a POST of that text, without one the country goes into
    // the address. Shows the window and the portal view first.
    void NavigatePortal(const QString& url, const QString& formText = {});
    void FillPortalSearchHistory();
    TPortalSearchHistory& SearchHistory() { return History; }

    // Pages about a download (by ID) or an address.
    void AddPortalComment(int downloadID);
    void ReadPortalComments(int downloadID);
    void FindMirrorsOnPortal(int downloadID);
    void ShowPortalFileInfo(const QString& url);
    void SearchPortalForFile(int downloadID);

    // The tree chose a portal node.
    void PortalNodeSelected(int nodeID);
    // What the first status panel shows while the portal is shown: the browser's status without the
    // country part.
    QString StatusPanelText() const;
    QString PortalStatusText;

private:
    TMainForm& Form;
    TMainActionList& Actions;
    TPortalSearchHistory History;
    TPortalPane* PortalPane = nullptr;
    bool NodePageSuppressed = false;

    void RegisterActions();
    void RegisterListActions();
    void ConnectBrowser();
    void RunPaneSearch();
    void BrowserBeforeNavigate(const QString& url, bool& cancel);
    void BrowserDocumentComplete();
    void BrowserTitleChange(const QString& title);
    void MarkUserActive();
    bool HistoryRowSelected(qint64& size, QString& url) const;
    void OnSelectedRow(const QString& page, const QString& formStart,
                       const std::function<void(int)>& onDownload);
    void UpdateForRow(QAction& action, bool downloadAllows);
    QString DownloadLink(int downloadID) const;
};
