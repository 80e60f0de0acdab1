#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "mainwindow/OptionsDialog.h"

class TProgrammOptions;

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The steps that fill the pages from the settings object, in the order they run.
enum class TOptionsFill {
    General,
    Integration,
    ConnectionDialUp,
    SpeedModes,
    Folders,
    Proxy,
    AutomationAntivirus,
    UpdateCheck,
    Schedule,
    InterfaceEvents,
    HTTP,
    SoundsHotKeys,
    History,
    MiscDownloads,
    FTPExplorerPortal,
    News,
    Plugins,
    ScheduleModeControls,
    Count
};

// The steps that store the pages, in the order they run: several read what earlier ones stored, and
// Save writes the settings object to the store between the plug-ins and the last two.
enum class TOptionsStore {
    CheckHTTPProxy,
    DateFormat,
    General,
    Integration,
    Connection,
    DialUp,
    Downloads,
    CompleteDialog,
    Proxy,
    Automation,
    Antivirus,
    UpdateCheck,
    Scheduler,
    Interface,
    HTTP,
    SoundsHotKeys,
    History,
    MiscDownloads,
    EventBalloons,
    FTPExplorerPortal,
    Plugins,
    Save,
    AntivirusRecent,
    ListViewMarks,
    Count
};

// What a store step did, in rising order of weight: all stored; a check refused a value and said so
// itself; or it failed, which the dialog reports.
enum class TStoreResult { Stored, Refused, Failed };

class TOptionsForm;
// Builds a page's controls on its sheet and hooks its fill and store steps into the dialog.
using TOptionsPageBuilder = void (*)(TOptionsForm& form, QWidget* sheet);

// The settings dialog: twenty pages chosen from a tree, OK, Apply, Cancel and Help. The pages fill
// themselves and store themselves through the steps they hook in; the frame runs the steps in their
// fixed order, each on its own, so that one failing step never keeps the others from being stored.
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int PageCount = 20;

    TOptionsForm(IOptionsDialogHost& host, QWidget* owner = nullptr);
    ~TOptionsForm() override;

    // Fills the pages from `options`, shows `page` (-1: the page used last) and runs modally; answers the
    // modal result (1 OK, 2 Cancel).
    int Execute(TProgrammOptions& options, int page);
    // Copies every page back, saves the settings; false when a check refused a value or a step failed
    // (everything else is still stored and saved).
    bool StoreOptions();
    void ApplyLanguageTexts();
    void RefreshSiteList();
    // Every change on a page ends here: Apply becomes possible.
    void ApplyBtnStateChange();

    // Hooks a page into a step; hooks of one step run in the order they were hooked in.
    void OnFill(TOptionsFill step, std::function<void()> fill);
    void OnStore(TOptionsStore step, std::function<TStoreResult()> store);
    std::function<void()> RefreshSiteListHook;
    // A page's own translation, run after the frame's.
    void OnLanguageTexts(std::function<void()> apply);

    // The page a step belongs to (its caption names a failure); -1 for the frame's own steps.
    static int PageOfStep(TOptionsStore step);
    int ActivePage() const;
    // What the dialog needs of the main window, for the pages too.
    IOptionsDialogHost& MainHost() const { return Host; }
    void SelectPage(int page);
    QWidget* Page(int page) const;
    IOptionsDialogHost& DialogHost() const { return Host; }

    TProgrammOptions* Options = nullptr;
    int AverageSpeed = 0;
    int AverageSections = 0;
    int SlowSpeed = 0;
    int SlowSections = 0;
    int ShownSpeedMode = 0;
    int ConnectionTypeIndex = 0;
    int RequestedPage = -1;
    bool HotKeysChanged = false;

    QTreeWidget* TreeView = nullptr;
    QStackedWidget* OptionsPageControl = nullptr;
    QLabel* CaptionPanel = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QPushButton* ApplySpeedButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;
    QPushButton* HelpSpeedButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void BuildFrame();
    void BuildPages();
    void RestoreExpansion();
    void TreeViewChange();
    void FormShow();
    void FormClose();
    void HelpSpeedButtonClick();
    void OKActionExecute();
    void ApplySpeedButtonClick();
    TStoreResult RunStoreStep(TOptionsStore step);
    QString PageCaption(int page) const;

    IOptionsDialogHost& Host;
    std::array<std::function<void()>, size_t(TOptionsFill::Count)> FillSteps;
    std::array<std::function<TStoreResult()>, size_t(TOptionsStore::Count)> StoreSteps;
    std::vector<std::function<void()>> LanguageHooks;
    std::vector<QTreeWidgetItem*> Nodes; // by page, in the tree's flat order
};
