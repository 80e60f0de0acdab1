#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDownloadFileData;
class TLinkDropTarget;
class TMyDropTarget;
class TProxyList;
struct TDragDropInfo;

// What the add-download window needs of the main window. The main window implements it; the default
// answers as if no main window existed (category 1 shown, nothing to show or edit).
class IFileInfoFormHost {
public:
    virtual ~IFileInfoFormHost() = default;
    // The category the main window's tree shows.
    virtual int ShownCategoryID() const { return 1; }
    // A text the program itself puts on the clipboard, which the clipboard monitor must not catch.
    virtual void IgnoreClipboardText(const QString& /*text*/) {}
    // A batch of links is being added without the window.
    virtual bool IsUnattendedBatch() const { return false; }
    // True once after the program started (the folder history then drops folders that are gone).
    virtual bool TakeFirstUse() { return false; }
    // The settings window on a page (7: proxies).
    virtual void ShowOptionsDialog(int /*page*/) {}
    virtual void ShowPortalFileInfo(const QString& /*url*/) {}
    virtual void FindMirrorsOnPortal(int /*downloadID*/) {}
    // The category editor: a new category under the parent / the node edited; the new or edited ID, 0 when
    // cancelled. The main window rebuilds its tree itself.
    virtual int AddCategory(int /*parentID*/) { return 0; }
    virtual int EditCategory(int /*id*/) { return 0; }
};

// The arguments of ShowDownloadInfo.
struct TDownloadInfoRequest {
    bool AllowSilentAdd = false;           // may be added without the window when the settings say so
    TDownloadFileData* Download = nullptr; // properties of this download; none: a new download
    QString URL{};
    QString Referer{};
    QString FileName{};
    bool NonModal = false;
    int CascadeOffset = 0;
    QString Description{};
    bool ReuseSettings = false; // batch: apply at once with the settings the window still holds
    QString SaveFolder{};
    bool LastOfBatch = true;
    QString PartialFilePath{}; // a part file taken over by the new download
    QString Mirrors{};         // one URL a line
    bool TakePostData = true;
    QString User{};
    QString Password{};
    QString Cookies{};
    int SectionsLimit = 0; // 1 to 8; other values: none
    int Priority = 2;      // 0 normal, 1 high, 3 low; 2 leaves the window's choice
    bool Hidden = false;
    // Tagged options that came with the link (they override the fields above, as those left in the
    // settings store do).
    QString TaggedOptions{};
};

// The add-download and properties window: a new link (typed, pasted, dropped, caught or handed over), the
// properties of one download, the common properties of a group, and a batch of links with the settings
// chosen for the first.
class TFileInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TFileInfoForm(QWidget* parent = nullptr, IFileInfoFormHost* host = nullptr);
    ~TFileInfoForm() override;
    // Every window that exists, oldest first (whoever opened it).
    static const QList<TFileInfoForm*>& Existing();

    // Fills the window and applies at once or shows it; the modal result when shown modally (1: applied),
    // else 0.
    int ShowDownloadInfo(const TDownloadInfoRequest& request);
    // Checks, creates the folder, remembers the choices and adds the download or changes the edited one.
    void ApplyAndAdd(bool startNow, bool confirmed);
    // True while an apply runs (its questions and the download list's may open event loops): the window
    // must not be filled again until it returns.
    bool IsApplying() const { return Applying; }
    // Hides the window and frees it: at once, or when a running apply returns.
    void DeleteWhenDone();
    // The window serves one batch of links: the histories and the width it would write for every link
    // are kept and written once, by EndBatch, so that a long batch costs no disk writes per link.
    void BeginBatch();
    void EndBatch();
    void ApplyLanguageTexts();
    void SetDescriptionIfEmpty(const QString& text);

    // The mirrors page: row 0 is the main URL (only while a mirror exists), rows 1.. the mirrors.
    void SetMirrorRows(const QString& text);
    int AddMirrorURLs(const QString& text);
    bool MirrorListed(const QString& url, int skipRow) const;
    void SyncMainMirrorRow(bool toURLBox);
    // The mirror text as it would be applied: rows 2..n joined by CR LF.
    QString MirrorText() const;
    // Pings every row's host; the answers arrive on the event loop.
    void PingMirrors();
    void SortMirrors(int column);

    // Open the lower part (true) or collapse it.
    void SetLowerPartOpen(bool open);
    bool IsLowerPartOpen() const;

    // The domains of the referer rules and the portal (settings of this program; empty: no rule).
    QString FreeHostingDomain;
    QString SoftwarePortalDomain;
    QString SoftwarePortalHome;
    QString PortalDomain;

    // Controls, named as their objectName.
    QComboBox* URLComboBox = nullptr;
    QLabel* URLLabel = nullptr;
    QLabel* URLImage = nullptr;
    QLabel* SaveToLabel = nullptr;
    QComboBox* SaveToComboBox = nullptr;
    QLabel* CommentLabel = nullptr;
    QPlainTextEdit* CommentEdit = nullptr;
    QToolButton* SetAsDefaultFolderSpeedButton = nullptr;
    QComboBox* CategoryComboBoxEx = nullptr;
    QLabel* CategoryLabel = nullptr;
    QToolButton* CategorySpeedButton = nullptr;
    QMenu* CategoryPopupMenu = nullptr;
    QAction* AddCategoryMenuItem = nullptr;
    QAction* EditCategoryMenuItem = nullptr;
    QAction* UseSetLCFADMenuItem = nullptr;
    QTimer* MigTimer = nullptr;
    QPushButton* StartSpeedButton = nullptr;
    QPushButton* LaterSpeedButton = nullptr;
    QPushButton* ChangeDirSpeedButton = nullptr;
    QLabel* AdditionalLabel = nullptr;
    QTabWidget* AdditionalPageControl = nullptr;
    QWidget* GeneralTabSheet = nullptr;
    QWidget* MirrorsTabSheet = nullptr;
    QWidget* MoreTabSheet = nullptr;
    QLabel* NameLabel = nullptr;
    QLineEdit* NameEdit = nullptr;
    QCheckBox* LoginCheckBox = nullptr;
    QLabel* UserLabel = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLabel* PasswordLabel = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QCheckBox* UseMaxSectionsCheckBox = nullptr;
    QComboBox* MaxSectionsComboBox = nullptr;
    QCheckBox* UseAutoGetSizeCheckBox = nullptr;
    QCheckBox* LocalUseZIPCheckBox = nullptr;
    QLabel* RefererLabel = nullptr;
    QLineEdit* RefererEdit = nullptr;
    QLabel* PriorityLabel = nullptr;
    QComboBox* PriorityComboBox = nullptr;
    QTreeWidget* MirrorsListView = nullptr;
    QPushButton* AddMirrorBitBtn = nullptr;
    QPushButton* DeleteMirrorBitBtn = nullptr;
    QPushButton* EditMirrorBitBtn = nullptr;
    QPushButton* ExchangeMirrorBitBtn = nullptr;
    QPushButton* UpMirrorBitBtn = nullptr;
    QPushButton* DownMirrorBitBtn = nullptr;
    QPushButton* PingBitBtn = nullptr;
    QPushButton* FindMirrorBitBtn = nullptr;
    QAction* AddMirrorAction = nullptr;
    QAction* DeleteMirrorAction = nullptr;
    QAction* EditMirrorAction = nullptr;
    QAction* ExchangeMirrorAction = nullptr;
    QAction* UpMirrorAction = nullptr;
    QAction* DownMirrorAction = nullptr;
    QAction* CopyMirrorAction = nullptr;
    QAction* PingAction = nullptr;
    QAction* FindMirrorsAction = nullptr;
    QMenu* MirrorsPopupMenu = nullptr;
    QGroupBox* ProxyGroupBox = nullptr;
    QComboBox* ProxyServerComboBox = nullptr;
    QPushButton* ProxyManagerBitBtn = nullptr;
    QGroupBox* FTPGroupBox = nullptr;
    QLabel* FTPoverSSLLabel = nullptr;
    QComboBox* FTPoverSSLComboBox = nullptr;
    QGroupBox* GroupBoxKVTop = nullptr;
    QCheckBox* DontSendToKVTopCheckBox = nullptr;
    QAction* UseSetLastCategoryFolderAsDefaultAction = nullptr;
    QAction* OKAction = nullptr;

    // State.
    TDownloadFileData* Download = nullptr;
    int DownloadID = 0;
    bool StartNow = true;
    bool SkinDownload = false;
    bool GroupMode = false;
    bool LastOfBatch = true;
    QString PartialFilePath;
    QString DroppedMirrorURL;
    QString PostBody;
    int MirrorSortColumn = 0;
    int LastNameLength = 0;
    QString LastURLText;
    bool Centered = false;
    QString Cookies;
    bool Modal = true;
    QString AddCaption, PropertiesCaption, GroupCaption;
    QString DefaultFolderHint, CategoryFolderHint;
    QString InitialFolder;
    bool NotApplied = false;
    // The folder box was changed by the user (after the window was shown).
    bool FolderChangedByUser = false;
    // The folder derived from the previous link's URL (a batch re-derives it only while it is unchanged).
    QString DerivedFolder;

    // The mirror-page and ping answers (public for the ping worker's delivery and for tests).
    void PingResult(const QString& host, const QString& errorText, int echoTime);
    void MirrorDropped(const TDragDropInfo& info);
    void CommentDropped(const QString& text);

    // Esc, closing and Later in the properties: modal result 2.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // The width the window had when it was last closed (AddURLFormWidth; at least the minimum).
    void RestoreWidth();
    QWidget* CreateTopArea();
    QWidget* CreateButtonRow();
    void CreateGeneralPage();
    void CreateMirrorsPage();
    void CreateMorePage();
    void CreateMirrorActions();
    void ConnectRules();

    // Filling.
    void ResetForFilling(const TDownloadInfoRequest& request);
    void FillFromDownload(TDownloadFileData& download);
    void ProposeForNewLink(const TDownloadInfoRequest& request, int tagCategory, bool& categoryFound);
    QString ProposedSubFolder(const QString& url) const;
    void RunBatchLink(const TDownloadInfoRequest& request);
    void LoadHistories();
    void FillCategories(int selectID);
    void SelectCategory(int id);
    int ChosenCategoryID() const;
    void FillProxyList(int proxyID);
    int ChosenProxyID() const;
    void SetPriorityItem(int priority);
    int ChosenPriority() const;
    void SetSectionsLimit(int sections);
    void UpdateTitle();
    void ShowTheWindow(int cascadeOffset);
    void StartSelectionReader(const QString& url);

    // Rules bound to controls.
    void CategoryChanged(bool byCode);
    void FolderChanged();
    void URLChanged(bool byUser);
    void NameChanged();
    void LoginClicked();
    void SetAsDefaultFolderClicked();
    void ChangeDirClicked();
    void AddCategoryClicked();
    void EditCategoryClicked();
    void UseSetLastCategoryFolderToggled(bool checked);
    void ProxyManagerClicked();
    void StartClicked();
    void LaterClicked();
    void Blink(int what);
    void MigTimerTick();
    void UpdateMirrorActions();

    // Applying.
    bool CheckURL();
    bool CheckFolder(QString& folder);
    bool EnsureFolder(QString& folder);
    void AskForDefaultFolder(const QString& folder);
    void RememberHistories(const QString& folder, const QString& url);
    bool InBatch = false;
    // The entries the batch's links would have written, oldest first, without repeats.
    QStringList BatchFolders, BatchURLs;
    bool BatchWindowEnded = false;
    QString BatchFolderFound;
    // The address and description of a batch's later link while it is applied without the window (see
    // RunBatchLink); read through LinkURLText and DescriptionText.
    std::optional<std::pair<QString, QString>> BatchLink;
    QString LinkURLText() const;
    QString DescriptionText() const;
    void ApplyToDownload(const QString& folder, int sections, int category, int priority, int proxyID,
                         int ftpSSL, int stodt);
    void AddNewDownload(const QString& folder, int sections, int category, int priority, int proxyID,
                        int ftpSSL, int stodt);
    void TakeOverPartFile(const QString& folder);
    void ApplySteps(bool startNow, bool confirmed);
    void EndWindow(int result);
    // Stops the blink and remembers the width, as the window closes.
    void WindowEnds();
    // The edited download looked up again (it may be gone after a question); the group record as it is.
    TDownloadFileData* EditedDownload() const;
    void ShowIfHidden();

    // Mirror actions.
    QTreeWidgetItem* AddMirrorRow(const QString& url);
    void RenumberMirrors();
    void AddMirrorExecute();
    void DeleteMirrorExecute();
    void EditMirrorExecute();
    void ExchangeMirrorExecute();
    void MoveMirror(int step);
    void CopyMirrorExecute();
    void FindMirrorsExecute();
    bool CheckMirrorCandidate(const QString& url, int skipRow);
    void CopyKeyPressed(QWidget* source, bool withDescription);
    QString SelectedTextOf(QWidget* widget) const;
    void CopyToClipboard(const QString& text);
    QString AskForText(const QString& title, const QString& prompt, const QString& text, bool& ok);

    int Message(int section, int id, int titleSection, int titleID, int kind, const QString& value1 = {},
                const QString& value2 = {});

    IFileInfoFormHost* Host;
    std::unique_ptr<IFileInfoFormHost> OwnHost;
    std::unique_ptr<TLinkDropTarget> MirrorDropTarget;
    std::unique_ptr<TMyDropTarget> CommentDropTarget;
    int BlinkRequest = 0;
    int BlinkTicks = 0;
    bool Filling = false;
    bool ShownOnce = false;
    bool CommentTyped = false;
    bool ApplyConfirmed = true;
    bool Applying = false;
    bool DeleteAfterApply = false;
};
