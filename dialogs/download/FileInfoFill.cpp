// Filling the add-download window: the proposal of folder, name and category for a new link, or the
// values of the download whose properties are shown.
#include "dialogs/download/FileInfoF.h"

#include "core/AddDownloadOptions.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/Mirrors.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "dialogs/download/SelectedTextReader.h"
#include "dialogs/settings/ProxyList.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrlQuery>

namespace {

// Each filling starts in ShowDownloadInfo, which merges the request with the tagged options and
// resets the controls. It then either copies an existing download into them or proposes a folder
// and category for a new link. The result is applied at once or shown in the window. Later links
// of a batch leave this path early: RunBatchLink applies them with what the controls still hold.
// The options store also serves as a mailbox whose entries are read once and deleted, and the
// order of the steps matters because later ones overwrite what earlier ones put into the same
// boxes.
T3RKRegistry* Store()
{
    TProgrammOptions* options = ProgrammOptions();
    return options ? options->Registry.get() : nullptr;
}

// Reading consumes the entry, so options or post data left for one link cannot be applied again to
// the next. Without a store the result is empty, the same as for a missing entry.
QString ReadAndDelete(const QString& name)
{
    T3RKRegistry* store = Store();
    if (!store)
        return {};
    const QString value = store->ReadSetting(name);
    if (!value.isEmpty())
        store->DeleteSetting(name);
    return value;
}

QString DefaultSaveFolder()
{
    return ProgrammOptions() ? ProgrammOptions()->DefaultSaveFolder : QString();
}

// The value of a "description=" parameter of the URL (case-blind, up to the next "&"), decoded.
QString DescriptionParameter(const QString& url)
{
    // The 12 skipped below is the length of "description=". Only the first occurrence counts.
    const qsizetype at = url.indexOf(QLatin1String("description="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    QString value = url.mid(at + 12);
    const qsizetype end = value.indexOf('&');
    if (end >= 0)
        value.truncate(end);
    // Plus signs become spaces before the percent decoding, so an encoded plus survives: "a+b%2Bc"
    // gives "a b+c". In the other order it would turn into a space too.
    return PercentDecode(value.replace('+', ' '));
}

// Removes the first "www." of a derived folder unless the folder up to the next "/" after it exists.
QString ApplyWwwRule(const QString& base, const QString& derived)
{
    const qsizetype at = derived.indexOf(QLatin1String("www."), 0, Qt::CaseInsensitive);
    if (at < 0)
        return base + derived;
    const qsizetype slash = derived.indexOf('/', at);
    const QString upTo = base + (slash < 0 ? derived : derived.left(slash));
    if (QDir(upTo).exists())
        return base + derived;
    return base + QString(derived).remove(at, 4);
}

} // namespace

// Returns 0 for a batch link, a silent add and a non-modal window; only the modal path returns a
// dialog result. The request is copied because the tagged options are merged into it.
int TFileInfoForm::ShowDownloadInfo(const TDownloadInfoRequest& given)
{
    TDownloadInfoRequest request = given;
    TProgrammOptions* options = ProgrammOptions();
    // Marks that code, not the user, is changing the controls. Each path clears it: the batch path
    // before returning, the others before applying or showing.
    Filling = true;
    MigTimer->stop();
    BlinkRequest = BlinkTicks = 0;
    GroupMode = false;
    CommentTyped = false;
    FolderChangedByUser = false;
    SkinDownload = false;
    LastOfBatch = request.LastOfBatch;
    PartialFilePath = request.PartialFilePath;
    UseAutoGetSizeCheckBox->setChecked(options && options->UseAutoGetSize);
    UseAutoGetSizeCheckBox->setEnabled(true);
    LocalUseZIPCheckBox->setEnabled(true);
    // This exit must stay ahead of ResetForFilling and of StartNow = true, since both would wipe
    // the choices of the first link that the rest of the batch reuses.
    if (request.ReuseSettings && !request.Download) {
        // The later links of a batch take the first one's settings: options a browser add-in or a second
        // start left in the store are for the next window of their own, not for these.
        RunBatchLink(request);
        Filling = false;
        return 0;
    }

    // Tagged options a browser add-in or a second start left override the arguments.
    TAddDownloadOptions tags;
    // The arguments are loaded first as starting values, so an option that no tag mentions keeps
    // its argument. Category 0 stands for no tagged category.
    tags.Category = 0;
    tags.URL = request.URL;
    tags.Referer = request.Referer;
    tags.Description = request.Description;
    tags.SavePath = request.SaveFolder;
    tags.FileName = request.FileName;
    tags.User = request.User;
    tags.Password = request.Password;
    tags.SectionsLimit = request.SectionsLimit;
    tags.Priority = quint8(request.Priority);
    tags.Cookies = request.Cookies;
    tags.Hidden = request.Hidden ? 1 : 0;
    tags.Mirrors = request.Mirrors;
    // The store's options are parsed before the request's own, so where both set the same field
    // the ones that came with the link have the last word.
    ParseAddDownloadOptions(ReadAndDelete("AddingURLOptions"), tags);
    ParseAddDownloadOptions(request.TaggedOptions, tags);
    request.URL = tags.URL;
    request.Referer = tags.Referer;
    request.Description = tags.Description;
    request.SaveFolder = tags.SavePath;
    request.FileName = tags.FileName;
    request.User = tags.User;
    request.Password = tags.Password;
    request.SectionsLimit = tags.SectionsLimit;
    request.Priority = tags.Priority;
    request.Cookies = tags.Cookies;
    request.Hidden = tags.Hidden != 0;
    request.Mirrors = tags.Mirrors;
    // A tagged post body takes the same route as one left in the store: it is written there with
    // its address and picked up again further down. TakePostData is forced on, or that step would
    // be skipped.
    if (!tags.Post.isEmpty() && Store()) {
        Store()->WriteSetting("PostURL", request.URL.trimmed());
        Store()->WriteSetting("PostData", tags.Post);
        request.TakePostData = true;
    }
    // A referer that points to the portal is dropped for a new link; a download being edited keeps
    // its own.
    if (!request.Download && !PortalDomain.isEmpty() &&
        request.Referer.contains(PortalDomain, Qt::CaseInsensitive))
        request.Referer.clear();
    Cookies = request.Cookies;

    // A batch keeps the start choice of its first link; every other filling starts from Start.
    StartNow = true;
    // Must run before the branches below: it sets Download, on which the later steps depend, and
    // puts back controls that a group filling had disabled.
    ResetForFilling(request);
    bool categoryFound = false;
    if (TDownloadFileData* download = request.Download)
        FillFromDownload(*download);
    else
        ProposeForNewLink(request, tags.Category, categoryFound);
    // From here on only new links are handled. Explicit values come after the proposal so that
    // they replace it: first the tagged category's folder, then a given save folder, which wins
    // over both.
    if (!Download) {
        const int tagCategory = tags.Category;
        if (tagCategory > 0 && MyNodeList() && MyNodeList()->FindNode(tagCategory)) {
            SelectCategory(tagCategory);
            SaveToComboBox->setEditText(MyNodeList()->FindNode(tagCategory)->SaveTo);
        }
        if (!request.SaveFolder.isEmpty())
            SaveToComboBox->setEditText(IncludeBackslash(request.SaveFolder));
        // Taken once the tagged category and the given folder are in the box, but before the main
        // window's category is considered below.
        InitialFolder = SaveToComboBox->currentText();
        CommentEdit->setPlainText(request.Description);
        // The address is searched before the portal's marker is cut off below. That cut drops
        // everything after the marker, so a description behind it would be lost if the order were
        // reversed.
        if (request.Description.isEmpty())
            CommentEdit->setPlainText(DescriptionParameter(URLComboBox->currentText()));
        if (request.SectionsLimit >= 1 && request.SectionsLimit <= 8)
            SetSectionsLimit(request.SectionsLimit);
        // The default 2 matches none of these, so the normal priority set by ResetForFilling
        // stays.
        if (request.Priority == 0 || request.Priority == 1 || request.Priority == 3)
            SetPriorityItem(request.Priority);
        // The portal's marker is no part of the file's address.
        QString url = URLComboBox->currentText();
        const QString lower = url.toLower();
        if (lower.contains("?download=kv") || lower.contains("?download=ida"))
            URLComboBox->setEditText(url.left(lower.indexOf("?download=")));
        URLChanged(false);
        // Mirrors are set after the address has its final form, because row 0 of the mirror list
        // shows the main URL.
        SetMirrorRows(request.Mirrors);
        FillProxyList(0);
        FTPoverSSLComboBox->setCurrentIndex(0);
        PostBody.clear();
        if (request.TakePostData) {
            // The body is taken only if it was stored for exactly this address, so that one link's
            // form data is not sent with another.
            if (!URLComboBox->currentText().isEmpty() &&
                ReadAndDelete("PostURL").trimmed() == URLComboBox->currentText().trimmed())
                PostBody = ReadAndDelete("PostData");
            // Both entries are removed even when they did not match or the URL box was empty;
            // otherwise stale post data would wait in the store for a later link.
            ReadAndDelete("PostURL");
            ReadAndDelete("PostData");
        }
        if (categoryFound)
            Blink(0);
        // The main window's category is only a last resort, used when no tag, given folder or
        // matching rule has decided. The category rule then runs only for sub-folder types 0 and
        // 1, since types 2, 4 and 5 have already proposed a folder that it must not disturb.
        if (ChosenCategoryID() == 1 && tags.Category <= 0 && request.SaveFolder.isEmpty() && !categoryFound) {
            SelectCategory(Host->ShownCategoryID());
            if (options && options->UseSubFolderType <= 1 && ChosenCategoryID() != 1)
                CategoryChanged(true);
        }
        // The reader is started only when someone may see the result. A missing setting counts as
        // yes; only "0" turns it off.
        const bool askForDescription =
            options && options->IShowAddDialog && !Host->IsUnattendedBatch() &&
            !URLComboBox->currentText().isEmpty() &&
            (!Store() || Store()->ReadSetting("UseAutoGetDescriptionFromIE") != "0");
        if (askForDescription)
            StartSelectionReader(URLComboBox->currentText());
    }
    // Records on the control whether the name came with the request. It is cleared first because
    // the same window can be filled again for another link.
    NameEdit->setProperty("nameGiven", false);
    if (!request.FileName.isEmpty()) {
        NameEdit->setText(request.FileName);
        // A given name opens the lower part regardless of the remembered state, so that the user
        // sees it.
        SetLowerPartOpen(true);
        NameEdit->setProperty("nameGiven", true);
    } else {
        SetLowerPartOpen(Store() && Store()->ReadSetting("AddURLFormOpened") == "yes");
    }
    ApplyLanguageTexts();
    Filling = false;
    // Any one of three reasons is enough: silent adding allowed while the settings suppress the
    // window, a hidden request, or an unattended batch. Properties of an existing download are
    // shown even then.
    const bool silent = (request.AllowSilentAdd && options && !options->IShowAddDialog) || request.Hidden ||
                        Host->IsUnattendedBatch();
    if (silent && !Download) {
        // The start choice comes from the tags here, not from StartNow. The second argument is
        // true only when the settings normally show the window and another reason suppressed it.
        ApplyAndAdd(tags.Start != 0, options && options->IShowAddDialog);
        return 0;
    }
    Modal = !request.NonModal;
    // Positions and titles the window; a non-modal one is also shown there, while a modal one
    // appears only with exec() below.
    ShowTheWindow(request.CascadeOffset);
    if (!Modal)
        return 0;
    return exec();
}

// Puts the controls into a neutral state, so that nothing of the previous link or download remains
// when only some fields are filled afterwards. The folder text is the exception: it survives here
// and is replaced by the callers.
void TFileInfoForm::ResetForFilling(const TDownloadInfoRequest& request)
{
    TProgrammOptions* options = ProgrammOptions();
    AdditionalPageControl->setEnabled(false);
    LocalUseZIPCheckBox->setChecked(false);
    PriorityComboBox->setEnabled(true);
    NotApplied = true;
    Download = request.Download;
    DownloadID = Download ? Download->ID : 0;
    URLComboBox->clear();
    LoadHistories();
    // The text is set after the history is loaded, because adding items to an empty combo box
    // selects the first one and would put an old address into the box.
    URLComboBox->setEditText(request.URL.trimmed());
    RefererEdit->setText(request.Referer);
    // A new download without an address takes the clipboard text, but only if it parses as a valid
    // URL; other text is ignored.
    if (!Download && URLComboBox->currentText().isEmpty()) {
        const QString clip = QGuiApplication::clipboard()->text().trimmed();
        if (TURL(clip).Valid)
            URLComboBox->setEditText(clip);
    }
    LastURLText = URLComboBox->currentText();
    const TURL url(URLComboBox->currentText());
    // These rules replace the referer of the request: the first domain gets the link itself, the
    // second the portal's home page. The host is lower-cased and the domains are not, so a domain
    // must be stored in lower case to match.
    if (url.Valid) {
        const QString host = url.Host.toLower();
        if (!FreeHostingDomain.isEmpty() && host.contains(FreeHostingDomain))
            RefererEdit->setText(url.URL);
        else if (!SoftwarePortalDomain.isEmpty() && host.contains(SoftwarePortalDomain))
            RefererEdit->setText(SoftwarePortalHome);
    }
    if (!Download && options && options->UseZIP && options->UseZIPFireMode &&
        url.FileName.endsWith(".zip", Qt::CaseInsensitive))
        LocalUseZIPCheckBox->setChecked(true);
    // A group filling disables these controls, so they are enabled again for the next use of the
    // window.
    for (QWidget* w :
         std::initializer_list<QWidget*>{URLComboBox, URLLabel, NameLabel, NameEdit, MirrorsTabSheet})
        w->setEnabled(true);
    UseMaxSectionsCheckBox->setChecked(false);
    UseSetLastCategoryFolderAsDefaultAction->setChecked(options &&
                                                        options->UseSetLastCategoryFolderAsDefault);
    FillCategories(1);
    CommentEdit->clear();
    NameEdit->clear();
    // A user name or a password alone is enough to switch the login on.
    const bool login = !request.User.isEmpty() || !request.Password.isEmpty();
    LoginCheckBox->setChecked(login);
    UserEdit->setText(login ? request.User : QString());
    PasswordEdit->setText(login ? request.Password : QString());
    // Called directly because setChecked emits no clicked signal, and emits toggled only when the
    // state changes.
    LoginClicked();
    SetPriorityItem(0);
    SetSectionsLimit(0);
    const bool noPortal = options && options->dontSendLinks;
    GroupBoxKVTop->setVisible(!noPortal);
    GroupBoxKVTop->setEnabled(!noPortal);
    DontSendToKVTopCheckBox->setEnabled(true);
    DontSendToKVTopCheckBox->setChecked(false);
    MirrorsListView->clear();
    InitialFolder.clear();
}

// Expects ResetForFilling to have run: the URL and mirrors of a group are not filled here and keep
// their cleared state.
void TFileInfoForm::FillFromDownload(TDownloadFileData& download)
{
    UseAutoGetSizeCheckBox->setEnabled(false);
    LocalUseZIPCheckBox->setEnabled(false);
    // A finished download has no use for a priority unless it lies under node 5, where the choice
    // stays open.
    const bool scheduled = MyNodeList() && MyNodeList()->IsInside(download.NodeID, 5);
    if (download.State == dsComplete && !scheduled)
        PriorityComboBox->setEnabled(false);
    // A group is passed as an ordinary record whose URL is a marker. Address, name and mirrors
    // differ from member to member, so those controls are disabled.
    GroupMode = download.URL == GroupPropertiesURL;
    if (GroupMode) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{URLLabel, URLComboBox, NameLabel, NameEdit, MirrorsTabSheet})
            w->setEnabled(false);
    } else {
        // An address that is still pending is shown in place of the current one, so that the
        // window reflects the latest change.
        URLComboBox->setEditText(download.Attached().PendingURL.isEmpty() ? download.URL
                                                                          : download.Attached().PendingURL);
    }
    SelectCategory(download.NodeID);
    SaveToComboBox->setEditText(download.SaveDir);
    CommentEdit->setPlainText(download.Comment);
    NameEdit->setText(download.SaveAs);
    RefererEdit->setText(download.Referer);
    // Only this exact value ticks the box; any other counts as no login.
    LoginCheckBox->setChecked(download.UseLogin == 999999);
    UserEdit->setText(download.User);
    PasswordEdit->setText(download.Password);
    LoginClicked();
    SetPriorityItem(download.Priority);
    SetSectionsLimit(download.MaxSections);
    if (!GroupMode)
        SetMirrorRows(download.Mirrors ? download.Mirrors->GetText() : QString());
    FillProxyList(download.ProxyID);
    // The stored type counts from 1 and the list from 0, so type 3 selects item 2. A value outside
    // 1 to 5 leaves the box without a selection.
    FTPoverSSLComboBox->setCurrentIndex(
        download.FTPSSLType >= 1 && download.FTPSSLType <= 5 ? download.FTPSSLType - 1 : -1);
    // The value -1 locks the box, 2 ticks it, and others leave it open and unticked.
    DontSendToKVTopCheckBox->setEnabled(download.stodt != -1);
    DontSendToKVTopCheckBox->setChecked(download.stodt == 2);
    InitialFolder = SaveToComboBox->currentText();
}

// The folder a new link's URL proposes by UseSubFolderType (4 and 5 derive it from the URL; the derived
// part is made of plain names only, so it stays under the download folder).
QString TFileInfoForm::ProposedSubFolder(const QString& url) const
{
    TProgrammOptions* options = ProgrammOptions();
    const QString base = IncludeBackslash(DefaultSaveFolder());
    switch (options ? options->UseSubFolderType : 0) {
    case 2:
        return IncludeBackslash(DatedPath(base, "yyyy_mm_dd"));
    case 4: {
        const QString derived = URLToFolderPath(url, true);
        return derived.isEmpty() ? base : ApplyWwwRule(base, derived);
    }
    case 5: {
        const QString host = URLToFolderPath(url, true).section('/', 0, 0);
        return host.isEmpty() ? base : IncludeBackslash(ApplyWwwRule(base, host));
    }
    default:
        return QString();
    }
}

// Cases are tried from the most specific to the most general, and the first that applies sets the
// folder. categoryFound is only ever set to true here, so the caller must pass it in as false.
void TFileInfoForm::ProposeForNewLink(const TDownloadInfoRequest& request, int tagCategory,
                                      bool& categoryFound)
{
    TProgrammOptions* options = ProgrammOptions();
    SkinDownload = URLComboBox->currentText().toLower().contains("&skin=kv");
    const QString url = URLComboBox->currentText();
    // Cleared before any early return, so that a batch cannot compare its folder with one derived
    // for an earlier link.
    DerivedFolder.clear();
    // The caller fills in the given folder or the tagged category's folder afterwards, so nothing
    // is proposed here.
    if (!request.SaveFolder.isEmpty() || tagCategory > 0)
        return;
    if (SkinDownload) {
        SaveToComboBox->setEditText(MainWindowServices()->ProgramFolder() + "Skins/");
        Blink(10);
        return;
    }
    if (url.isEmpty()) {
        SaveToComboBox->setEditText(DefaultSaveFolder());
        return;
    }
    if (options && options->UseSubFolderType == 1 && MyNodeList()) {
        QString saveTo;
        // Rules on the address come before those on the file extension. An ID of 1 or less counts
        // as not found, because category 1 is the general one.
        int id = MyNodeList()->FindCategoryByURL(url, saveTo);
        if (id <= 1) {
            const QString extension = QFileInfo(TURL(url).FileName).suffix();
            id = MyNodeList()->FindCategoryByExtension(extension, saveTo);
        }
        if (id > 1) {
            SelectCategory(id);
            SaveToComboBox->setEditText(saveTo);
            categoryFound = true;
        }
    }
    const QString derived = ProposedSubFolder(url);
    if (!derived.isEmpty()) {
        SaveToComboBox->setEditText(derived);
        // Remembered so that RunBatchLink can tell an untouched proposal from a folder the user
        // chose.
        DerivedFolder = derived;
    } else if (!categoryFound) {
        SaveToComboBox->setEditText(DefaultSaveFolder());
    }
}

// A further link of a batch: the new URL with the settings the first link's window still holds.
void TFileInfoForm::RunBatchLink(const TDownloadInfoRequest& request)
{
    TProgrammOptions* options = ProgrammOptions();
    // Only type 4 follows each link's own path; the other types keep the first link's folder. Once
    // the text differs from DerivedFolder, the user's choice holds for the whole batch. Both are
    // updated together, so the comparison still works for the next link.
    if (options && options->UseSubFolderType == 4 && !DerivedFolder.isEmpty() &&
        SaveToComboBox->currentText() == DerivedFolder) {
        DerivedFolder = ProposedSubFolder(request.URL);
        SaveToComboBox->setEditText(DerivedFolder);
    }
    // The hidden window's boxes are passed by: setting their texts lays them out, for every link.
    BatchLink.emplace(request.URL.trimmed(), request.Description);
    LastOfBatch = request.LastOfBatch;
    // BatchLink must be set during this call and cleared after it, otherwise the address and
    // description would go on being read from the batch link and not from the boxes.
    ApplyAndAdd(StartNow, true);
    BatchLink.reset();
}

// The URL box is only added to, so the caller must clear it first or the entries would double. The
// folder box is cleared here, and its text is saved and put back because refilling changes it.
void TFileInfoForm::LoadHistories()
{
    const QString temp = MainWindowServices()->TempFolder();
    QStringList urls, folders;
    LoadRecentEntries(temp, "URLComboBox", urls, false);
    LoadRecentEntries(temp, "SaveToComboBox", folders, Host->TakeFirstUse());
    const QString folderText = SaveToComboBox->currentText();
    URLComboBox->addItems(urls);
    SaveToComboBox->clear();
    SaveToComboBox->addItems(folders);
    SaveToComboBox->setEditText(folderText);
}

void TFileInfoForm::FillCategories(int selectID)
{
    // Clearing and refilling moves the current item, so signals are blocked to keep the category
    // rule from running on half-built lists.
    CategoryComboBoxEx->blockSignals(true);
    CategoryComboBoxEx->clear();
    TMyNodeList* nodes = MyNodeList();
    if (!nodes) {
        // Without a category tree one unnamed entry with ID 1 remains, so that ChosenCategoryID
        // still has a valid answer.
        CategoryComboBoxEx->addItem(QString(), 1);
        CategoryComboBoxEx->blockSignals(false);
        return;
    }
    if (TMyNode* first = nodes->FindNode(1))
        CategoryComboBoxEx->addItem(first->Name, 1);
    // Walks the tree depth first, so each category is followed by its own children. NextChild gets
    // the ID of the previous child to find the next one; -1 asks for the first.
    std::function<void(int, int)> addChildren = [&](int parentID, int depth) {
        for (TMyNode* child = nodes->NextChild(parentID, -1); child;
             child = nodes->NextChild(parentID, child->ID)) {
            // Node 1 is already at the top of the list; 3 and 4 are left out along with everything
            // below them. The depth limit ends the recursion should the parent links form a loop.
            if (child->ID == 1 || child->ID == 3 || child->ID == 4 || depth > 64)
                continue;
            CategoryComboBoxEx->addItem(QString(depth * 2, ' ') + child->Name, child->ID);
            addChildren(child->ID, depth + 1);
        }
    };
    addChildren(2, 0);
    CategoryComboBoxEx->blockSignals(false);
    SelectCategory(selectID);
}

// An ID that is not in the list falls back to the first entry. Signals are blocked, so the folder
// does not follow the category by itself: callers set it or call CategoryChanged.
void TFileInfoForm::SelectCategory(int id)
{
    const int index = CategoryComboBoxEx->findData(id);
    CategoryComboBoxEx->blockSignals(true);
    CategoryComboBoxEx->setCurrentIndex(index >= 0 ? index : 0);
    CategoryComboBoxEx->blockSignals(false);
    TMyNode* node = MyNodeList() ? MyNodeList()->FindNode(ChosenCategoryID()) : nullptr;
    EditCategoryMenuItem->setEnabled(node && node->NodeType == 2);
    UseSetLastCategoryFolderAsDefaultAction->setEnabled(ChosenCategoryID() > 1);
}

int TFileInfoForm::ChosenCategoryID() const
{
    const QVariant id = CategoryComboBoxEx->currentData();
    return id.isValid() ? id.toInt() : 1;
}

// Each entry carries its proxy ID as data, so the display list and IDAt must use the same order.
// An unknown ID selects nothing, which ChosenProxyID handles.
void TFileInfoForm::FillProxyList(int proxyID)
{
    ProxyServerComboBox->clear();
    ProxyServerComboBox->addItem(InterfaceText(8, 30362), 0);
    ProxyServerComboBox->addItem(InterfaceText(8, 30363), -1);
    if (auto* proxies = dynamic_cast<TProxyList*>(ProxyList())) {
        QStringList display;
        proxies->FillDisplayList(display);
        for (int i = 0; i < display.size(); ++i)
            ProxyServerComboBox->addItem(display[i], proxies->IDAt(i));
    }
    ProxyServerComboBox->setCurrentIndex(ProxyServerComboBox->findData(proxyID));
}

int TFileInfoForm::ChosenProxyID() const
{
    // With nothing selected, a single download gets 0, the first entry's ID. A group gets -10,
    // which keeps "no choice made" apart from a real selection.
    if (ProxyServerComboBox->currentIndex() < 0)
        return GroupMode ? -10 : 0;
    return ProxyServerComboBox->currentData().toInt();
}

void TFileInfoForm::SetPriorityItem(int priority)
{
    // The list runs high, normal, low, so priorities 1, 0 and 3 become items 0, 1 and 2. Any other
    // value clears the selection, which ChosenPriority reads back as 0.
    const int item = priority == 1 ? 0 : priority == 0 ? 1 : priority == 3 ? 2 : -1;
    PriorityComboBox->setCurrentIndex(item);
}

int TFileInfoForm::ChosenPriority() const
{
    switch (PriorityComboBox->currentIndex()) {
    case 0:
        return 1;
    case 2:
        return 3;
    default:
        return 0;
    }
}

void TFileInfoForm::SetSectionsLimit(int sections)
{
    // Items count from 0, so a limit of 6 selects item 5.
    if (sections >= 1 && sections <= 8) {
        UseMaxSectionsCheckBox->setChecked(true);
        MaxSectionsComboBox->setCurrentIndex(sections - 1);
        return;
    }
    UseMaxSectionsCheckBox->setChecked(false);
    // Without a limit of its own the box still shows the standard number, held within 1 to 8: a
    // setting of 12 selects item 7, and with no options 5 selects item 4.
    const int standard = ProgrammOptions() ? ProgrammOptions()->MaxNumberSections : 5;
    MaxSectionsComboBox->setCurrentIndex(qBound(1, standard, 8) - 1);
}

void TFileInfoForm::UpdateTitle()
{
    if (GroupMode) {
        setWindowTitle(GroupCaption);
        return;
    }
    if (TDownloadFileData* download = EditedDownload()) {
        setWindowTitle(PropertiesCaption + " - " + download->GetDisplayName());
        return;
    }
    static const QString archiveAndMedia =
        " EXE COM MSI XPI ZIP Z 7Z GZ LZH GZIP TAR ACE ISO JAR BZ2 WBA CAB RAR ARJ MP3 WMA OGG RM MID MIDI "
        "WAV AVI "
        "MPG MPEG QT WMV MOV VOB ASF 3GP MP4 PDF DOC XLS CHM PDB RTF TXT MHT ";
    const TURL url(URLComboBox->currentText());
    QString title = AddCaption;
    const QString extension = QFileInfo(url.FileName).suffix().toUpper();
    // The spaces around the extension make it match whole entries only; without them "AR" would be
    // found inside "RAR". The list itself starts and ends with a space for the same reason.
    if (url.Valid && !extension.isEmpty() && archiveAndMedia.contains(' ' + extension + ' '))
        title += " - " + url.FileName;
    setWindowTitle(title);
}

void TFileInfoForm::ShowTheWindow(int cascadeOffset)
{
    // Centring happens once, so a window that is filled again stays where the user moved it. The
    // size is adjusted first because the position is calculated from it.
    if (!Centered) {
        Centered = true;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            adjustSize();
            move(area.center().x() - width() / 2, area.center().y() - height() / 2 - 10);
        }
    }
    // The offset is added to the current position, so the windows of a cascade do not cover each
    // other exactly.
    move(x() + cascadeOffset, y() + cascadeOffset);
    UpdateTitle();
    if (!Modal) {
        show();
        raise();
        activateWindow();
    }
}

void TFileInfoForm::StartSelectionReader(const QString& url)
{
    StartSelectedTextReader(this, url, [this](const QString& text) { SetDescriptionIfEmpty(text); });
}

void TFileInfoForm::SetDescriptionIfEmpty(const QString& text)
{
    // CommentTyped is tested as well as the text: once it is set, even an empty box is left alone,
    // so a description the user has removed does not come back.
    if (text.isEmpty() || CommentTyped || !CommentEdit->toPlainText().isEmpty())
        return;
    CommentEdit->setPlainText(text);
}

void TFileInfoForm::CommentDropped(const QString& text)
{
    const QString old = CommentEdit->toPlainText();
    // Dropped text is added on a new line and does not replace what is already there.
    CommentEdit->setPlainText(old.isEmpty() ? text : old + "\n" + text);
}
