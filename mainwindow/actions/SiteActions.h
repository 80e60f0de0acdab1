#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class TDownloadFileData;
class TMainActionList;
struct TMessageDialog;
class TMyNode;
class THistoryFileData;
class ISiteExplorerWindow;
class QWidget;
class TSitePassword;

// What the site actions need of the main window.
class ISiteActionsHost {
public:
    virtual ~ISiteActionsHost() = default;
    // The window itself: the parent of the pop-up menus.
    virtual QWidget* Window() = 0;
    virtual bool IsHistoryShown() const = 0;
    virtual QList<const THistoryFileData*> SelectedHistoryRecords() const = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    // The category shown (its node ID) and the one selected in the category tree (null: none).
    virtual int ShowingCategory() const = 0;
    virtual const TMyNode* SelectedCategoryNode() const = 0;
    // The FTP site explorer, made on first use.
    virtual ISiteExplorerWindow* SiteExplorer() = 0;
    virtual void ShowOptionsDialog(int page) = 0;
    virtual void OpenReportWindow() = 0;
};

// The main window's actions that hand the selected download or category to another tool: the FTP site
// explorer, the site manager, the desktop (the category's folder, the downloaded files' menu, the
// support page), the problem report, and the copy of files into a folder.
class TSiteActions {
public:
    TSiteActions(ISiteActionsHost& form, TMainActionList& actions, std::function<QList<int>()> selectedIDs);

    // The site-manager editor on an entry, or on a new one (entry null) for the host given; it answers
    // whether the entry was stored. Set by the editor's window.
    std::function<bool(TSitePassword* entry, const QString& host)> EditSite;

    // Copies each file of the text (one path a line) into the folder, asking before it replaces a file.
    void CopyFilesToFolder(const QString& files, const QString& folder);
    // The files the desktop's file menu is shown for: each selected download's finished file, else its
    // part file, when it exists; in the history view the selected records' files that exist.
    QStringList WinMenuFiles() const;
    // Opens a list's pop-up menu at `globalAt`; a file menu chosen from it opens at the same point.
    void PopupListMenu(QMenu& menu, const QPoint& globalAt);
    // The address of the support page with the program's and the system's versions.
    static QString SupportPageURL(const QString& systemVersion);

private:
    ISiteActionsHost& Form;
    TMainActionList& Actions;
    std::function<QList<int>()> SelectedIDs;
    // Set while a command of a list's pop-up menu runs: where that menu was opened.
    bool WinMenuFromListPopup = false;
    QPoint ListPopupAt;

    QList<TDownloadFileData*> Selected() const;
    TDownloadFileData* OnlyDownload() const;
    // The address the explorer opens for the selection: one FTP download's or history record's; empty.
    QString ExplorerAddress() const;
    QString MenuText(int id) const;
    void UpdateOpenWithExplorer(QAction& action);
    void ExecuteOpenWithExplorer();
    void UpdateSiteProperties(QAction& action);
    void ExecuteSiteProperties();
    void UpdateOpenNodeFolder(QAction& action);
    void ExecuteOpenNodeFolder();
    void UpdateWinMenu(QAction& action);
    void ExecuteWinMenu();
    bool CopyOneFile(const QString& source, const QString& folder);
};
