/*
 * Offers testing and unpacking for the one finished ZIP or RAR download selected in the list, as
 * six actions gathered in a submenu of the download menu. The constructor registers the actions
 * and then builds the submenu from them by name. A command looks the record up afresh, checks that
 * its file is there and branches by kind: RAR goes straight to the archive functions, while ZIP
 * first passes the password loop and, for unpacking, the overwrite questions. Results arrive in
 * callbacks, so ids, paths and folders are carried across the wait instead of record pointers.
 */
#include "mainwindow/actions/ArchiveActions.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "engine/archives/RARFunctions.h"
#include "engine/archives/ZipFile.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "platform/Shell.h"

namespace {

// The submenu lists the actions in this order. Each name must match one given to AddAction, since
// BuildMenu skips a name it cannot find.
constexpr const char* kActionNames[] = {"TestZIPAction", "TestRARAction",       "UnZIPToHereAction",
                                        "UnZIPToAction", "UnZIPToFolderAction", "UnZIPToFolderAndOpenAction"};

} // namespace

// With an empty `selectedIDs` no archive is ever found and the actions stay hidden.
TArchiveActions::TArchiveActions(IArchiveActionsHost& form, TMainActionList& actions,
                                 std::function<QList<int>()> selectedIDs)
    : QObject(form.Window()), Form(form), Actions(actions), SelectedIDs(std::move(selectedIDs))
{
    const auto any = [](TKind kind) { return kind != NoArchive; };
    AddAction(
        "TestZIPAction", [this] { Test(); }, [](TKind kind) { return kind == ZipArchive; });
    AddAction(
        "TestRARAction", [this] { Test(); }, [](TKind kind) { return kind == RarArchive; });
    AddAction(
        "UnZIPToHereAction",
        [this] {
            if (TDownloadFileData* record = SelectedArchive())
                Unpack(QFileInfo(record->TargetPath).absolutePath() + '/');
        },
        any);
    AddAction(
        "UnZIPToAction", [this] { UnpackTo(); }, any);
    // Worked out anew at each call. Without an archive it is empty, but Unpack then returns before
    // it uses the folder.
    const auto sameName = [this] {
        TDownloadFileData* record = SelectedArchive();
        return record ? SameNameFolder(record->TargetPath) : QString();
    };
    AddAction(
        "UnZIPToFolderAction", [this, sameName] { Unpack(sameName()); }, any,
        [sameName] { return FormatMessageText(InterfaceText(lsMainMenu, 11238), sameName()); });
    AddAction(
        "UnZIPToFolderAndOpenAction",
        [this, sameName] {
            // Fixed before unpacking starts, so that a selection changed meanwhile does not open
            // another folder.
            const QString folder = sameName();
            Unpack(folder, [folder] {
                // Unpack runs this after a failed extraction too, so the folder may not exist.
                if (QFileInfo(folder).isDir())
                    ShellOpenDocument(folder);
            });
        },
        any, [sameName] { return FormatMessageText(InterfaceText(lsMainMenu, 11255), sameName()); });
    BuildMenu();
}

// Enabled and visible go together, both decided by the kind of the selected archive. `caption` may
// be empty; the action's text is then left alone.
void TArchiveActions::AddAction(const char* name, std::function<void()> execute,
                                std::function<bool(TKind)> enabled, std::function<QString()> caption)
{
    QAction* action = Actions.Add(
        name, [execute](TMainActionList::TSender) { execute(); },
        [this, enabled, caption](QAction& action) {
            const bool on = enabled(SelectedArchiveKind());
            action.setEnabled(on);
            action.setVisible(on);
            // The caption names the selected archive's folder, so it is formed only while there is
            // such an archive.
            if (caption && on) {
                action.setText(caption());
                action.setToolTip(action.text());
            }
        });
    // Shown only once an update finds an archive selected.
    action->setVisible(false);
}

void TArchiveActions::BuildMenu()
{
    QMenu* download = Actions.Menu(QStringLiteral("DownloadMenuItem"));
    Menu = new QMenu(download);
    Menu->setObjectName(QStringLiteral("ARCHIVEMainMenuItem"));
    Menu->setTitle(InterfaceText(lsMainMenu, 11235));
    Menu->menuAction()->setObjectName(QStringLiteral("ARCHIVEMainMenuItem"));
    for (const char* name : kActionNames)
        if (QAction* action = Actions.Action(QString::fromLatin1(name)))
            Menu->addAction(action);
    download->addMenu(Menu);
    // The submenu shows only for an archive; its caption names the kind.
    connect(download, &QMenu::aboutToShow, this, [this] {
        const TKind kind = SelectedArchiveKind();
        // The menu action is the entry inside the download menu; setting the visibility of the
        // QMenu itself would pop it up or close it.
        Menu->menuAction()->setVisible(kind != NoArchive);
        Menu->setTitle(InterfaceText(lsMainMenu, kind == RarArchive ? 11236 : 11235));
    });
}

// The one gate for all commands: it answers null unless the download list is shown, exactly one id
// is selected, and that download is complete and ends in zip or rar, in upper or lower case. It
// does not look whether the file is still on disk; ArchivePath does. Call it again after a dialog
// or in a callback rather than keep the pointer.
TDownloadFileData* TArchiveActions::SelectedArchive() const
{
    TDownloadFileList* list = DownloadFileList();
    if (!list || Form.IsHistoryShown() || !SelectedIDs)
        return nullptr;
    const QList<int> ids = SelectedIDs();
    if (ids.size() != 1)
        return nullptr;
    TDownloadFileData* record = list->FindByID(ids.first());
    if (!record || record->State != dsComplete)
        return nullptr;
    const QString ext = QFileInfo(record->TargetPath).suffix().toLower();
    return ext == QLatin1String("zip") || ext == QLatin1String("rar") ? record : nullptr;
}

TArchiveActions::TKind TArchiveActions::SelectedArchiveKind() const
{
    const TDownloadFileData* record = SelectedArchive();
    if (!record)
        return NoArchive;
    // SelectedArchive lets only the two endings through, so what is not zip must be rar.
    return QFileInfo(record->TargetPath).suffix().toLower() == QLatin1String("zip") ? ZipArchive : RarArchive;
}

// Cuts the four characters of ".zip" or ".rar": "/d/a.zip" gives "/d/a/". It must only get paths
// that passed SelectedArchive, as an ending of another length would be cut in the wrong place.
QString TArchiveActions::SameNameFolder(const QString& path)
{
    return path.chopped(4) + '/';
}

// On false the user has already been told, so callers just return. `path` is filled in either
// case.
bool TArchiveActions::ArchivePath(TDownloadFileData& record, QString& path)
{
    path = record.TargetPath;
    if (QFileInfo(path).isFile())
        return true;
    Form.ShowMessageDialog({.Kind = mkError,
                            .Title = InterfaceText(lsGeneralMessages, 13052),
                            .Text = FormatMessageText(InterfaceText(lsUserMessages, 14211), path),
                            .Seconds = 30});
    return false;
}

void TArchiveActions::Test()
{
    TDownloadFileData* record = SelectedArchive();
    QString path;
    if (!record || !ArchivePath(*record, path))
        return;
    if (SelectedArchiveKind() == ZipArchive)
        TestZip(record->ID, path);
    else
        TestRar(path);
}

// Passes the id on because the download may be gone from the list when the test ends.
void TArchiveActions::TestZip(int id, const QString& path)
{
    WithZipPassword(path, {}, [this, id, path](const QString& password) {
        TestZipArchiveAsync(path, password, this,
                            [this, id, path](TZipTestResult result) { TellZipTest(id, path, result); });
    });
}

// The checks run from the harmless case to the damaged one: success, then a password that did not
// fit, then a failure without named entries, and last the repair of the damaged entries.
void TArchiveActions::TellZipTest(int id, const QString& path, const TZipTestResult& result)
{
    if (result.Ok) {
        Form.ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                                .Text = FormatMessageText(InterfaceText(lsUserMessages, 14254), path),
                                .Seconds = 30});
        return;
    }
    // Entries that another password guards were not tested: that is no sign of damage.
    if (result.Damaged.empty() && result.Password != TZipPassword::NotNeeded &&
        result.Password != TZipPassword::Accepted) {
        Form.ShowMessageDialog({.Kind = mkError,
                                .Title = InterfaceText(lsGeneralMessages, 13052),
                                .Text = InterfaceText(lsUserMessages, 14256),
                                .Seconds = 30});
        return;
    }
    // The test failed but names no entry, so there is nothing to give to RepairZip and only the
    // message is left.
    if (result.Damaged.empty()) {
        Form.ShowMessageDialog({.Kind = mkError,
                                .Title = InterfaceText(lsGeneralMessages, 13052),
                                .Text = FormatMessageText(InterfaceText(lsUserMessages, 14255), path),
                                .Seconds = 60});
        return;
    }
    // The test ran while anything could happen to the download: repair only the same finished file.
    TDownloadFileData* record = DownloadFileList() ? DownloadFileList()->FindByID(id) : nullptr;
    std::vector<TZIPErrorEntry> damaged = result.Damaged;
    // Id, state and path must all still match; otherwise the result is dropped without a message.
    if (record && record->State == dsComplete && record->TargetPath == path)
        record->RepairZip(damaged);
}

// Calls itself from the callback until a password fits or the user gives up. Callers start with an
// empty password: an archive without protection goes straight to `then`, a protected one leads to
// the question, and the answer is checked in the next round. After giving up, `then` never runs.
void TArchiveActions::WithZipPassword(const QString& path, const QString& password,
                                      std::function<void(const QString&)> then)
{
    CheckZipPasswordAsync(
        path, password, this,
        [this, path, password, then = std::move(then)](TZipPassword state, const QString& entry) {
            if (state == TZipPassword::NotNeeded || state == TZipPassword::Accepted) {
                // Only a password that was really needed is handed on; an unprotected archive gets
                // an empty one.
                then(state == TZipPassword::Accepted ? password : QString());
                return;
            }
            const QString answer = AskZipPassword(entry, state == TZipPassword::Incorrect);
            // An empty answer gives up the whole command.
            if (answer.isEmpty())
                return;
            WithZipPassword(path, answer, then);
        });
}

// Cancel and OK on an empty field both give an empty text, which the caller takes as giving up.
// `again` only changes the title, to tell that the last password was wrong.
QString TArchiveActions::AskZipPassword(const QString& entry, bool again)
{
    bool ok = false;
    const QString title = again ? InterfaceText(lsUserMessages, 14256) : InterfaceText(lsOptionsForm, 15254);
    const QString answer = QInputDialog::getText(
        Form.Window(), title, FormatMessageText(InterfaceText(lsUserMessages, 14257), entry),
        QLineEdit::Password, QString(), &ok);
    return ok ? answer : QString();
}

void TArchiveActions::TestRar(const QString& path)
{
    TestRARArchive(path, this, [this, path](bool ok, const QString& error) {
        if (ok)
            Form.ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                                    .Text = FormatMessageText(InterfaceText(lsUserMessages, 14254), path),
                                    .Seconds = 30});
        else
            Form.ShowMessageDialog(
                {.Kind = mkError,
                 .Title = InterfaceText(lsGeneralMessages, 13052),
                 .Text = FormatMessageText(InterfaceText(lsUserMessages, 14264), path, error),
                 .Seconds = 60});
    });
}

// The commands pass `folder` with a closing "/". `then` may be empty and is not called when the
// record or its file is missing.
void TArchiveActions::Unpack(const QString& folder, std::function<void()> then)
{
    TDownloadFileData* record = SelectedArchive();
    QString path;
    if (!record || !ArchivePath(*record, path))
        return;
    // The RAR callback ignores its result, so `then` follows a failed extraction as well.
    if (SelectedArchiveKind() == ZipArchive)
        UnpackZip(path, folder, std::move(then));
    else
        ExtractRARArchive(path, folder, this, [then](bool) {
            if (then)
                then();
        });
}

// The password comes first, then the overwrite questions, then the extraction, so nothing is
// written before the user has answered everything. `then` runs after an extraction with any result
// code, but not when the user cancels earlier.
void TArchiveActions::UnpackZip(const QString& path, const QString& folder, std::function<void()> then)
{
    WithZipPassword(path, {}, [this, path, folder, then](const QString& password) {
        TUnzipOptions options{password, {}};
        if (!AskOverwrites(path, folder, options.Keep)) {
            Form.ShowMessageDialog({.Kind = mkError,
                                    .Title = InterfaceText(lsGeneralMessages, 13052),
                                    .Text = FormatMessageText(InterfaceText(lsUserMessages, 14260), "0", "0"),
                                    .Seconds = 30});
            return;
        }
        UnzipFileAsync(path, folder, options, this, [this, then](const TUnzipResult& result) {
            TellZipResult(result.Code, result.Files, result.Bytes);
            if (then)
                then();
        });
    });
}

// Collects in `keep` the existing files that must not be replaced; false cancels the whole
// unpacking. With a, b and c existing, Yes for a and No to all at b keep b and c. Without existing
// files it answers true and asks nothing.
bool TArchiveActions::AskOverwrites(const QString& path, const QString& folder, QStringList& keep)
{
    // cleanPath drops a closing slash, so exactly one is added back: "/d/a/" stays "/d/a/".
    const QString target = QDir::cleanPath(QDir(folder).absolutePath()) + '/';
    const QStringList existing = ExistingUnzipTargets(path, folder);
    for (qsizetype i = 0; i < existing.size(); ++i) {
        const QString file = target + existing[i];
        QMessageBox box(
            QMessageBox::Question, InterfaceText(lsGeneralMessages, 13054),
            FormatMessageText(InterfaceText(lsUserMessages, 14258), file, QFileInfo(file).fileName()),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::NoToAll |
                QMessageBox::YesToAll,
            Form.Window());
        box.setObjectName(QStringLiteral("ReplaceQuestion"));
        switch (box.exec()) {
        case QMessageBox::Yes:
            break;
        case QMessageBox::No:
            keep << existing[i];
            break;
        case QMessageBox::YesToAll:
            return true;
        case QMessageBox::NoToAll:
            // Takes the current file and those not yet asked about; earlier answers stand.
            keep << existing.mid(i);
            return true;
        // Cancel, or closing the box. The caller stops here, so a partly filled `keep` is not
        // used.
        default:
            return false;
        }
    }
    return true;
}

// Code 0 is reported as success and code 2 as an error with an offer to test the archive; other
// codes give a warning with the counts reached.
void TArchiveActions::TellZipResult(int code, int files, qint64 bytes)
{
    const QString count = QString::number(files), total = FormatWithThousands(bytes);
    if (code == 0) {
        Form.ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                                .Text = FormatMessageText(InterfaceText(lsUserMessages, 14259), count, total),
                                .Seconds = 30});
        return;
    }
    const QString failed =
        FormatMessageText(InterfaceText(lsUserMessages, 14261), UnzipResultText(code), count, total);
    if (code == 2) {
        const int answer =
            Form.ShowMessageDialog({.Kind = mkError,
                                    .Title = InterfaceText(lsGeneralMessages, 13052),
                                    .Text = failed + "\n" + InterfaceText(lsUserMessages, 14262),
                                    .Seconds = 30,
                                    .Buttons = "YES CANCEL",
                                    .DefaultButton = "YES"});
        // 6 is the message window's result for Yes; a timeout or another button ends here.
        if (answer == 6)
            Actions.Execute(QStringLiteral("TestZIPAction"));
        return;
    }
    Form.ShowMessageDialog(
        {.Kind = mkWarning, .Title = InterfaceText(lsGeneralMessages, 13053), .Text = failed, .Seconds = 30});
}

void TArchiveActions::UnpackTo()
{
    TDownloadFileData* record = SelectedArchive();
    if (!record)
        return;
    // The id is kept for the comparison after the folder browser, because the record pointer may
    // no longer be valid by then.
    const int id = record->ID;
    const QString start = QFileInfo(record->TargetPath).absolutePath();
    const QString chosen = Form.BrowseForFolder(start, InterfaceText(lsUserMessages, 14263));
    // The browser's event loop may have changed the selection or the download.
    TDownloadFileData* again = SelectedArchive();
    if (chosen.isEmpty() || !again || again->ID != id)
        return;
    Unpack(QDir(chosen).absolutePath() + '/');
}
