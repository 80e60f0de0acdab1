#pragma once

#include "dialogs/download/MainHost.h"
#include "mainwindow/SiteExplorerWindow.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMyFavoriteList;

// One slot of the explorer's tool bar: the action it shows (none for a separator) and its caption's id.
struct TTBButton {
    int Index = -1; // -1: a free slot
    bool ShownByDefault = false;
    QAction* Action = nullptr;
    int TextId = 0;
};

// The FTP site explorer: open servers as a tree of folders on the left, the selected folder's entries
// on the right with the listing job's log below, and the favourite sites in a menu. Chosen entries
// become downloads through the main window.
class TSiteExplorerForm : public QMainWindow, public ISiteExplorerWindow, public IMainHostView {
    Q_OBJECT
public:
    explicit TSiteExplorerForm(ISiteExplorerMainWindow* mainWindow, QWidget* parent = nullptr);
    ~TSiteExplorerForm() override;

    // ---- ISiteExplorerWindow ----
    void OpenSite(const QString& url, const QString& user, const QString& password) override;
    void ApplyLanguageTexts() override;
    void ApplyGridLines(bool on) override;
    void ApplySkin() override;
    QWidget* Widget() override { return this; }
    bool ReuseForUrl(const QString& url) override;
    bool IsFileList(const QObject* source) const override;
    void AddURLs() override { AddURLsActionExecute(); }

    // ---- IMainHostView ----
    void RebuildHostTree(TMainHost* host, TFileFolder* folder) override;
    void FillFileList(TFileFolder* folder, bool onlyIfSelected) override;
    void RepaintTree() override;
    void LogLineAdded(const TLogList& log, const TLogItem& line) override;
    void FolderRemoved(TFileFolder* folder) override;

    // ---- the address box and the tree ----
    void URLSpeedButtonClick();
    void RebuildAllTrees();
    void ShowFolder(TFileFolder* folder, bool force);
    TFileFolder* SelectedFolder() const;
    TMainHost* FindHost(const QString& url) const;
    // The open site of the URL's host, or a new one with the URL's port and login.
    TMainHost* OpenHost(const QString& url);
    void BuildColumns(bool initial);
    void ColumnClick(int visibleColumn);
    void UpdateActions();
    void UpdateStatusURL();

    // ---- actions ----
    void AddURLsActionExecute();
    void CopyURLActionExecute();
    void OpenInBrowserActionExecute();
    void FilterActionExecute();
    void RefreshActionExecute();
    void StopActionExecute();
    void OpenAllSubfoldersActionExecute();
    void CollapseActionExecute();
    void DeleteActionExecute();
    void LoginActionExecute();
    void ClearLogActionExecute();
    void ClearURLHistoryListActionExecute();
    void AddFavoriteActionExecute();
    void ArrangeFavoritesActionExecute();
    void ToolBarAdjustActionExecute();
    void ToggleColumn(int dataColumn);
    void ListViewActivate(QTreeWidgetItem* item);
    void RebuildFavoritesMenu();

    // ---- tool bar ----
    void CreateToolbarSlots();
    void BuildToolbar();
    void ApplyToolbarLook();
    // The setting's form of the tool bar shown now (what the adjust window writes).
    QString ToolbarLayoutText() const;

    // ---- log panel ----
    void ShowLog(TLogList* log, bool force);
    void TimerTimer();
    QStringList SelectedLogLines() const;
    QStringList FullLogLines() const;

    // ---- state ----
    std::vector<std::unique_ptr<TMainHost>> Hosts;
    TLogList* ShownLog = nullptr;
    bool OlderLogLinesPending = false;
    std::array<QString, 5> ColumnCaptions;
    TFileFolder* CurrentFolder = nullptr;
    QString PendingUser;
    QString PendingPassword;
    QString SelectionText, FoldersText, FilesText, SizeText, FilteredFilesText, LoginText, BaseCaption;
    std::unique_ptr<TMyFavoriteList> Favorites;
    int SortIndex = 1;
    std::array<TTBButton, 20> ToolbarSlots;

    // ---- controls, by their names ----
    QWidget* Panel1 = nullptr;
    QToolBar* ToolBar = nullptr;
    QWidget* URLPanel = nullptr;
    QLabel* URLLabel = nullptr;
    QComboBox* URLComboBox = nullptr;
    QToolButton* URLSpeedButton = nullptr;
    QToolButton* LoginSpeedButton = nullptr;
    QSplitter* Splitter = nullptr;
    QTreeWidget* TreeView = nullptr;
    QSplitter* LogSplitter = nullptr;
    QTreeWidget* ListView = nullptr;
    QTreeWidget* LogListView = nullptr;
    std::array<QLabel*, 4> StatusPanels{};
    QTimer* Timer = nullptr;
    QMenu* FileMenu = nullptr;
    QMenu* ServerMenu = nullptr;
    QMenu* ViewMenu = nullptr;
    QMenu* ColumnsMenu = nullptr;
    QMenu* ToolsMenu = nullptr;
    QMenu* FavoritesMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QMenu* ListViewPopupMenu = nullptr;
    QMenu* TreeViewPopupMenu = nullptr;
    QMenu* LogPopupMenu = nullptr;
    QMenu* ColumnsListViewPopupMenu = nullptr;

    QAction *AddURLsAction = nullptr, *OpenInBrowserAction = nullptr, *CopyURLAction = nullptr,
            *ExitAction = nullptr, *RefreshAction = nullptr, *StopAction = nullptr,
            *OpenAllSubfoldersAction = nullptr, *DeleteAction = nullptr, *CollapseAction = nullptr,
            *FilterAction = nullptr, *ClearLogAction = nullptr, *ClearURLHistoryListAction = nullptr,
            *FTPExpOptionsAction = nullptr, *OptionsAction = nullptr, *SiteManagerAction = nullptr,
            *AboutAction = nullptr, *ToolBarAdjustAction = nullptr, *AddFavoriteAction = nullptr,
            *ArrangeFavoritesAction = nullptr, *LoginAction = nullptr;
    std::array<QAction*, 4> ColumnActions{}; // LVCSizeAction, LVCTypeAction, LVCDateTimeAction, LVCURLAction
    QAction *CopyLogMenuItem = nullptr, *SelectAllLogMenuItem = nullptr,
            *SaveSelectedToFileLogMenuItem = nullptr, *SaveToFileLogMenuItem = nullptr;

    // The tool-bar adjust window; empty: the action does nothing (the window is not built yet).
    std::function<bool(TSiteExplorerForm&)> RunToolbarAdjust;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateActions();
    void CreateMenus();
    void ReadGeometry();
    void WriteGeometry();
    void TreeViewChange();
    void AddTreeChildren(QTreeWidgetItem* parent, TFileFolder* folder, TFileFolder* select);
    void SetTreeImages(QTreeWidgetItem* item);
    void AddFileRow(TFileFolder* entry, const QString& type, const QIcon& icon);
    QStringList RowTexts(const TFileFolder* entry, const QString& type) const;
    void ShowCounts(int folders, int files, qint64 size);
    void SetSortIcons();
    TMainHost* HostOf(const TFileFolder* folder) const;
    QList<TFileFolder*> SelectedEntries() const;
    QTreeWidgetItem* ItemOf(const TFileFolder* folder) const;
    void AddLogRows(const TLogItem& item, int at);
    QStringList LogLines(const QList<QTreeWidgetItem*>& rows) const;
    void SaveLog(const QStringList& lines);
    void AddFavoritesTo(QMenu* menu, int parentID);
    bool FilterOn() const;
    QString FilterList() const;

    void ApplyToolbarPictures();

    ISiteExplorerMainWindow* MainWindow = nullptr;
    QObject* ToolbarPainter = nullptr;
};

// A URL as the explorer shows it: the password, if any, replaced by asterisks.
QString MaskedURL(const QString& url);
// An entry's address as its row shows it and copying takes it: no login, the port when it is not 21.
QString EntryURL(const TFileFolder* entry);
