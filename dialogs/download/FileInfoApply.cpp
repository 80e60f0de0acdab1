// Applying the add-download window: the checks, the folder, the histories, then the edited download or
// a new one in the download list.
#include "dialogs/download/FileInfoF.h"

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <utility>

namespace {

constexpr int MessageSeconds = 30;

// Only builds the name, such as base plus a year_month_day folder; EnsureFolder compares against
// it to recognise a missing daily folder.
QString TodaysFolder(const QString& base)
{
    return IncludeBackslash(IncludeBackslash(base) + QDate::currentDate().toString("yyyy_MM_dd"));
}

// Compares the cleaned texts without looking at the disk, so "/dl/x/" and "/DL/./x" count as the
// same path.
bool SamePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// Section and id pairs select the texts; value1 and value2 are filled into the message body only,
// not the title.
int TFileInfoForm::Message(int section, int id, int titleSection, int titleID, int kind,
                           const QString& value1, const QString& value2)
{
    return MainWindowServices()->ShowMessageDialog(
        {.Kind = kind,
         .Title = InterfaceText(titleSection, titleID),
         .Text = FormatMessageText(InterfaceText(section, id), value1, value2),
         .Seconds = MessageSeconds});
}

// While BatchLink is set, the link lives there and not in the combo box. Code that needs the URL
// of a new download must ask here, or it would read a stale box.
QString TFileInfoForm::LinkURLText() const
{
    return BatchLink ? BatchLink->first : URLComboBox->currentText();
}

QString TFileInfoForm::DescriptionText() const
{
    return BatchLink ? BatchLink->second : CommentEdit->toPlainText();
}

// Emptying BatchLink while filling the boxes switches LinkURLText and DescriptionText over to the
// boxes, so what the user then edits is what gets added.
void TFileInfoForm::ShowIfHidden()
{
    // A batch's link about to be shown goes into the boxes it was spared from.
    if (const auto link = std::exchange(BatchLink, std::nullopt)) {
        URLComboBox->setEditText(link->first);
        CommentEdit->setPlainText(link->second);
    }
    if (!isVisible()) {
        Modal = false;
        show();
    }
}

// Looks the download up again by its ID, because the stored pointer may dangle once the list has
// dropped the download. In group mode, or without a list, the stored pointer itself is returned.
TDownloadFileData* TFileInfoForm::EditedDownload() const
{
    if (!Download)
        return nullptr;
    if (GroupMode || !DownloadFileList())
        return Download;
    return DownloadFileList()->FindByID(DownloadID);
}

// Outside an apply the form is destroyed before this returns, so callers must not touch it
// afterwards. During an apply only the flag is set, and ApplyAndAdd deletes the form at its end.
void TFileInfoForm::DeleteWhenDone()
{
    hide();
    if (Applying)
        DeleteAfterApply = true;
    else
        delete this;
}

void TFileInfoForm::ApplyAndAdd(bool startNow, bool confirmed)
{
    {
        // The rollback restores the earlier value, not plain false. An apply nested in the event
        // loop of a question therefore leaves Applying true, and only the outermost one may delete
        // the form.
        const QScopedValueRollback<bool> applying(Applying, true);
        ApplySteps(startNow, confirmed);
    }
    // The owner let the window go while the apply ran; nothing of it is touched after this.
    if (DeleteAfterApply && !Applying)
        deleteLater();
}

// A failed check returns without EndWindow, so the form stays open for a correction. The order
// matters: EnsureFolder may replace the folder, and the later steps, the histories and the
// download itself must get the final one.
void TFileInfoForm::ApplySteps(bool startNow, bool confirmed)
{
    TProgrammOptions* options = ProgrammOptions();
    StartNow = startNow;
    ApplyConfirmed = confirmed;
    NotApplied = false;
    if (options && UseAutoGetSizeCheckBox->isChecked() != options->UseAutoGetSize) {
        options->UseAutoGetSize = UseAutoGetSizeCheckBox->isChecked();
        options->SaveOptions(true);
    }
    if (!GroupMode && !CheckURL())
        return;
    QString folder = SaveToComboBox->currentText().trimmed();
    if (!GroupMode && !CheckFolder(folder))
        return;
    if (!EnsureFolder(folder))
        return;
    if (!GroupMode)
        AskForDefaultFolder(folder);
    // The questions above ran their own event loops: the edited download may be gone.
    if (Download && !EditedDownload())
        return EndWindow(mrCancel);
    RememberHistories(folder, LinkURLText().trimmed());
    // The list holds 1 to 8, so index 3 means 4 sections; 0 says that no limit was ticked.
    const int sections = UseMaxSectionsCheckBox->isChecked() ? MaxSectionsComboBox->currentIndex() + 1 : 0;
    hide();
    const int category = ChosenCategoryID();
    const int ftpSSL = FTPoverSSLComboBox->currentIndex() + 1;
    // A disabled box gives -1, which keeps "not offered" apart from 0 for unticked and 2 for
    // ticked.
    const int stodt = !DontSendToKVTopCheckBox->isEnabled()  ? -1
                      : DontSendToKVTopCheckBox->isChecked() ? 2
                                                             : 0;
    if (Download)
        ApplyToDownload(folder, sections, category, ChosenPriority(), ChosenProxyID(), ftpSSL, stodt);
    else
        AddNewDownload(folder, sections, category, ChosenPriority(), ChosenProxyID(), ftpSSL, stodt);
    EndWindow(mrOk);
}

bool TFileInfoForm::CheckURL()
{
    QString text = LinkURLText().trimmed();
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) {
        text = text.mid(1, text.size() - 2);
        if (BatchLink)
            BatchLink->first = text;
        else
            URLComboBox->setEditText(text);
    }
    if (TURL(text).Valid)
        return true;
    ShowIfHidden();
    Message(4, 14111, 4, 14110, mkWarning);
    if (isVisible() && URLComboBox->isEnabled())
        URLComboBox->setFocus();
    return false;
}

// A folder must name a path ("/" in it); a doubled "//" is allowed only at the start (a network share).
bool TFileInfoForm::CheckFolder(QString& folder)
{
    // indexOf gives -1 when there is no "//", which passes as well. "//host/share" gives 0 and
    // passes, while "/dl/a//b" gives 5 and is refused.
    const qsizetype doubled = folder.indexOf("//");
    if (!folder.isEmpty() && folder.contains('/') && doubled <= 2)
        return true;
    ShowIfHidden();
    Message(4, 14112, 3, 13053, mkWarning);
    SaveToComboBox->setFocus();
    return false;
}

// Returns true when the apply can go on with `folder`, which may have been replaced by the default
// folder on the way. False means that it could not be created; the user has been told and the form
// is showing.
bool TFileInfoForm::EnsureFolder(QString& folder)
{
    TProgrammOptions* options = ProgrammOptions();
    // A batch's links mostly go to one folder: it is looked for on the disk once.
    if (InBatch && !folder.isEmpty() && folder == BatchFolderFound)
        return true;
    if ((GroupMode && folder.isEmpty()) || QDir(folder).exists()) {
        // Only a folder seen on the disk is remembered. One created further down is found here by
        // the next link of the batch, and outside a batch the memory is cleared.
        BatchFolderFound = InBatch ? folder : QString();
        return true;
    }
    const QString standard = options ? options->DefaultSaveFolder : QString();
    // A missing folder is created without showing the form when it is today's folder, when the
    // subfolder type is 4, or when it is the InitialFolder. Any other missing folder brings up the
    // form, and the question too if that option is on.
    const bool due = !SamePath(folder, TodaysFolder(standard)) &&
                     (!options || options->UseSubFolderType != 4) && !SamePath(folder, InitialFolder);
    if (due)
        ShowIfHidden();
    if (due && options && options->IAskWhenForceFolder) {
        bool dontAsk = false;
        const int answer =
            MainWindowServices()->ShowMessageDialog({.Kind = mkQuestion,
                                                     .Title = InterfaceText(3, 13054),
                                                     .Text = InterfaceText(4, 14113),
                                                     .Seconds = MessageSeconds,
                                                     .Buttons = "YES NO",
                                                     .DefaultButton = "YES",
                                                     .CheckBoxCaption = InterfaceText(4, 14082),
                                                     .CheckBox = &dontAsk});
        if (dontAsk) {
            options->IAskWhenForceFolder = false;
            options->SaveOptions(true);
        }
        // Any answer but yes falls back to the default folder, and the box is updated to match
        // what will be used.
        if (answer != mrYes) {
            folder = standard;
            SaveToComboBox->setEditText(folder);
            return true;
        }
    }
    if (QDir().mkpath(folder))
        return true;
    ShowIfHidden();
    Message(4, 14115, 4, 14114, mkWarning, folder);
    SaveToComboBox->setFocus();
    return false;
}

// With no default folder yet, the user is asked whether this one should become it. With subfolder
// type 3 the default follows the last used folder without a question, except for a skin download.
void TFileInfoForm::AskForDefaultFolder(const QString& folder)
{
    TProgrammOptions* options = ProgrammOptions();
    if (!options)
        return;
    if (options->DefaultSaveFolder.isEmpty()) {
        ShowIfHidden();
        const int answer = MainWindowServices()->ShowMessageDialog(
            {.Kind = mkQuestion,
             .Title = InterfaceText(3, 13054),
             .Text = FormatMessageText(InterfaceText(4, 14116), folder),
             .Seconds = MessageSeconds,
             .Buttons = "YES NO",
             .DefaultButton = "YES"});
        if (answer == mrYes) {
            options->DefaultSaveFolder = IncludeBackslash(folder);
            options->SaveOptions(true);
        }
    } else if (options->UseSubFolderType == 3 && !SkinDownload) {
        options->DefaultSaveFolder = IncludeBackslash(folder);
        options->SaveOptions(true);
    }
}

namespace {

constexpr int HistoryEntries = 20;

// Keeps `entry` as the newest of `entries` (oldest first), as the history file would have it.
void KeepNewest(QStringList& entries, const QString& entry)
{
    if (entry.trimmed().isEmpty())
        return;
    // An entry used again moves to the end instead of appearing twice: a, b, c with "B" added
    // becomes a, c, B.
    entries.removeIf([&](const QString& e) { return e.compare(entry, Qt::CaseInsensitive) == 0; });
    entries.append(entry);
    while (entries.size() > HistoryEntries)
        entries.removeFirst();
}

} // namespace

void TFileInfoForm::BeginBatch()
{
    InBatch = true;
}

void TFileInfoForm::EndBatch()
{
    if (!InBatch)
        return;
    // Leaves batch mode before the collected entries are written. They go out oldest first, as
    // single adds would have written them, and each exchange empties its member so that the next
    // batch starts clean.
    InBatch = false;
    BatchFolderFound.clear();
    const QString temp = MainWindowServices()->TempFolder();
    for (const QString& folder : std::exchange(BatchFolders, {}))
        AddRecentEntry(temp, "SaveToComboBox", folder, HistoryEntries);
    for (const QString& url : std::exchange(BatchURLs, {}))
        AddRecentEntry(temp, "URLComboBox", url, HistoryEntries);
    // An end of the window noted during the batch is carried out now, once for the whole batch.
    if (std::exchange(BatchWindowEnded, false))
        WindowEnds();
}

// During a batch the entries are collected in memory, at most 20 of each kind, and EndBatch writes
// them. Otherwise they are written at once. The folder can be empty in group mode and is then left
// out.
void TFileInfoForm::RememberHistories(const QString& folder, const QString& url)
{
    if (InBatch) {
        if (!folder.isEmpty())
            KeepNewest(BatchFolders, IncludeBackslash(folder));
        KeepNewest(BatchURLs, url);
        return;
    }
    const QString temp = MainWindowServices()->TempFolder();
    if (!folder.isEmpty())
        AddRecentEntry(temp, "SaveToComboBox", IncludeBackslash(folder), HistoryEntries);
    if (!url.isEmpty())
        AddRecentEntry(temp, "URLComboBox", url, HistoryEntries);
}

void TFileInfoForm::ApplyToDownload(const QString& folder, int sections, int category, int priority,
                                    int proxyID, int ftpSSL, int stodt)
{
    TDownloadFileData* download = EditedDownload();
    if (!download)
        return;
    // A group keeps its own URL and gets an empty mirror text, since one address cannot fit
    // several downloads. An empty folder is passed on as empty rather than being turned into a
    // path.
    const QString url = GroupMode ? download->URL : URLComboBox->currentText().trimmed();
    const QString mirrors = GroupMode ? QString() : MirrorText();
    download->ApplyProperties(url, folder.isEmpty() ? QString() : IncludeBackslash(folder),
                              CommentEdit->toPlainText(), CleanFileName(NameEdit->text()),
                              LoginCheckBox->isChecked(), UserEdit->text(), PasswordEdit->text(), sections,
                              category, RefererEdit->text(), mirrors, quint8(priority), proxyID,
                              quint8(ftpSSL), Cookies, stodt);
    if (TDownloadFileList* list = DownloadFileList()) {
        if (!GroupMode)
            list->Save();
        list->StartNext(false);
    }
}

// Moves a part file handed over with the link next to the new target: to the cleaned name when one is
// given, never over a file that exists.
void TFileInfoForm::TakeOverPartFile(const QString& folder)
{
    if (PartialFilePath.isEmpty() || !QFile::exists(PartialFilePath))
        return;
    const QString name = CleanFileName(NameEdit->text());
    // With the name "b" the part file becomes "b.KVF" in the new folder; without a name it keeps
    // its present file name.
    const QString target =
        IncludeBackslash(folder) + (name.isEmpty() ? QFileInfo(PartialFilePath).fileName() : name + ".KVF");
    const bool sameFolder = SamePath(QFileInfo(PartialFilePath).absolutePath(), folder);
    // Nothing to move when the file already lies where it should. Without this test the target
    // would be found to exist and a warning shown.
    if ((sameFolder && name.isEmpty()) || SamePath(PartialFilePath, target))
        return;
    // QFile::rename does not overwrite either. A failure only warns, and the download is still
    // added.
    if (QFile::exists(target) || !QFile::rename(PartialFilePath, target))
        Message(7, 20112, 7, 20111, mkWarning, PartialFilePath, target);
}

void TFileInfoForm::AddNewDownload(const QString& folder, int sections, int category, int priority,
                                   int proxyID, int ftpSSL, int stodt)
{
    TProgrammOptions* options = ProgrammOptions();
    // The part file is moved first, so it is in place under the target name before the list gets
    // the download.
    TakeOverPartFile(folder);
    // Holding Alt overrides the chosen priority, but not in an unattended batch, where a key held
    // down has nothing to do with the links.
    if (options && options->IShowAddDialog && !Host->IsUnattendedBatch() && IsAltPressed())
        priority = 1;
    TMyNode* node = MyNodeList() ? MyNodeList()->FindNode(category) : nullptr;
    // The category remembers the folder only if the user changed it, the option is on, the
    // category ID is above 1 and the folder really differs.
    if (FolderChangedByUser && options && options->UseSetLastCategoryFolderAsDefault && category > 1 &&
        node && IncludeBackslash(folder) != node->SaveTo)
        node->SaveTo = IncludeBackslash(folder);
    TAddDownloadParameters p;
    p.URL = LinkURLText().trimmed();
    p.SaveDir = IncludeBackslash(folder);
    p.Description = DescriptionText();
    p.SaveAs = CleanFileName(NameEdit->text());
    p.UseLogin = LoginCheckBox->isChecked();
    p.User = UserEdit->text();
    p.Password = PasswordEdit->text();
    p.MaxSections = sections;
    p.Referer = RefererEdit->text();
    p.AddPaused = !StartNow;
    p.CategoryID = category;
    p.EndOfBatch = LastOfBatch;
    p.ZipContents = LocalUseZIPCheckBox->isChecked();
    p.Sheduled = IsShiftPressed() ? 1 : 0;
    p.MirrorText = MirrorText();
    p.PostData = PostBody;
    p.Priority = quint8(priority);
    p.ImgSrcForID = -1;
    p.ProxyID = proxyID;
    p.FTPSSLType = quint8(ftpSSL);
    p.UpdateExisting = ApplyConfirmed;
    p.AllFromFolder = false;
    p.ExtraCookies = Cookies;
    p.PortalMark = stodt;
    if (TDownloadFileList* list = DownloadFileList())
        list->AddDownload(p);
}

// WindowEnds runs before done(), because done() hides the dialog and emits its finished signals,
// whose receivers then find the ending already handled.
void TFileInfoForm::EndWindow(int result)
{
    WindowEnds();
    done(result);
}
