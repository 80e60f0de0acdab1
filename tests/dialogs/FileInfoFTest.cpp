/*
 * Opens the download window for new links, existing downloads, groups and batches, works its
 * controls as a user would, and checks what reaches the download list, the options, the categories
 * and the stored settings. A test sets the options first, opens the window with OpenNew or
 * ShowDownloadInfo, edits fields and then presses Later or Start. Answers to expected questions
 * are queued in Fake.MessageAnswers before the click, and the questions shown are read back from
 * Fake.Messages. Several tests open the same window more than once, so they also cover what one
 * use leaves behind for the next.
 */
#include "FileInfoFixture.h"

#include "core/ExtFunc.h"
#include "core/Mirrors.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"

#include <QCheckBox>
#include <QDate>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

using FileInfoFTest = FileInfoFixture;

// The pattern tries CR LF before a bare LF, so no carriage return stays at the end of a line.
// Empty lines are dropped, which also removes the one after the last line break.
QStringList ReadLines(const QString& path)
{
    return QString::fromUtf8(TestEnv::ReadFile(path))
        .split(QRegularExpression("\r\n|\n"), Qt::SkipEmptyParts);
}

} // namespace

TEST_F(FileInfoFTest, EveryControlHasItsTextAndTheWindowIsLaidOutWhole)
{
    OpenNew("http://127.0.0.1/files/setup.zip");
    Form->SetLowerPartOpen(true);
    // findChildren also returns widgets on pages that are not showing, so the controls of all tabs
    // are checked without switching to them. Widgets without an object name are skipped, as a
    // failure could not say which one it was.
    for (QWidget* widget : Form->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // The tab bar's own scroll buttons are Qt's, not the window's.
        if (name.isEmpty() || qobject_cast<QTabBar*>(widget->parentWidget()))
            continue;
        // A button may carry a text or an icon; it fails only when it has neither.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_FALSE(button->text().isEmpty() && button->icon().isNull()) << name.toStdString();
        }
        if (auto* label = qobject_cast<QLabel*>(widget); label && name != "URLImage") {
            EXPECT_FALSE(label->text().isEmpty()) << name.toStdString();
        }
        // The title is trimmed first, so one made of spaces counts as missing.
        if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_FALSE(group->title().trimmed().isEmpty()) << name.toStdString();
        }
    }
    auto* pages = Find<QTabWidget>("AdditionalPageControl");
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_FALSE(pages->tabText(i).isEmpty());
    EXPECT_EQ(Form->windowTitle(), T(8, 30300) + " - setup.zip");
    Screenshot("FileInfoForm-add");
    pages->setCurrentIndex(1);
    // Two mirrors are added but a ping result is given for the first alone, so the picture shows
    // the list with and without a result.
    Form->AddMirrorURLs("http://127.0.0.2/files/setup.zip\r\nhttp://127.0.0.3/setup.zip");
    Form->PingResult("127.0.0.2", "", 3);
    Screenshot("FileInfoForm-mirrors");
    pages->setCurrentIndex(2);
    Screenshot("FileInfoForm-more");
}

TEST_F(FileInfoFTest, FolderProposalFollowsTheSubFolderRule)
{
    const QString base = Options.DefaultSaveFolder;
    QString archives = Nodes->FindNode(22)->SaveTo;
    struct TCase {
        int Type;
        const char* URL;
        QString Folder;
        int Category;
    };
    const TCase cases[] = {
        {0, "http://www.host.test/a/b/file.zip", base, 1},
        {1, "http://www.host.test/a/b/file.zip", archives, 22},
        {1, "http://www.host.test/a/b/file.xyz", base, 1},
        {2, "http://host.test/file.bin", base + QDate::currentDate().toString("yyyy_MM_dd") + "/", 1},
        {3, "http://www.host.test/a/file.bin", base, 1},
        {4, "http://www.host.test/a/b/file.bin", base + "host.test/a/b/", 1},
        // Decoded segments that would climb out of the download folder are dropped.
        {4, "http://host.test/a/%2e%2e/%2E%2E/../b%2F..%2Fc/file.bin", base + "host.test/a/b/c/", 1},
        {5, "http://www.host.test/a/b/file.bin", base + "host.test/", 1},
    };
    // The rule is set before the window opens, because the proposal is made on opening. Hiding the
    // window afterwards lets the next row start with a fresh one.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.URL);
        Options.UseSubFolderType = c.Type;
        OpenNew(c.URL);
        EXPECT_EQ(Text("SaveToComboBox"), c.Folder) << c.Type;
        EXPECT_EQ(Find<QComboBox>("CategoryComboBoxEx")->currentData().toInt(), c.Category);
        Form->hide();
    }
    // The folder of the category the main window shows, when nothing else chose one.
    Options.UseSubFolderType = 0;
    // Rule 0 alone would propose the base folder for this link, so getting the archives folder
    // shows that the category on display decided it.
    Host.Shown = 22;
    OpenNew("http://host.test/page.html");
    EXPECT_EQ(Text("SaveToComboBox"), archives);
    // A folder or category given with the link wins over every proposal.
    OpenNew("http://host.test/file.zip", {.SaveFolder = Root + "given"});
    // The folder was given without a closing slash and is shown with one.
    EXPECT_EQ(Text("SaveToComboBox"), Root + "given/");
}

TEST_F(FileInfoFTest, TaggedOptionsOverrideTheArgumentsAndAreConsumed)
{
    // The tags are left in the settings before the window opens. They differ from the arguments
    // passed below, so each check can tell which of the two sources was used.
    Options.Registry->WriteSetting(
        "AddingURLOptions", "<url>http://other.test/x</url><referer>http://ref.test/</referer>"
                            "<description>tagged</description><user>tu</user><password>tp</password>"
                            "<sectionslimit>3</sectionslimit><priority>1</priority><category>22</category>"
                            "<mirror1>http://m1.test/f.zip</mirror1><post>a=b</post>");
    OpenNew("http://given.test/f.zip", {.Referer = "http://arg.test/", .Description = "argument"});
    // The link is the exception: the one passed in stays and the url tag is ignored, while the
    // referer and the description come from the tags.
    EXPECT_EQ(Text("URLComboBox"), "http://given.test/f.zip");
    EXPECT_EQ(Find<QLineEdit>("RefererEdit")->text(), "http://ref.test/");
    EXPECT_EQ(Find<QPlainTextEdit>("CommentEdit")->toPlainText(), "tagged");
    // A user name in the tags also ticks the login box, and a sections limit ticks its own box in
    // the same way.
    EXPECT_TRUE(Find<QCheckBox>("LoginCheckBox")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("UserEdit")->text(), "tu");
    EXPECT_TRUE(Find<QCheckBox>("UseMaxSectionsCheckBox")->isChecked());
    EXPECT_EQ(Text("MaxSectionsComboBox"), "3");
    EXPECT_EQ(Text("PriorityComboBox"), T(1, 11229));
    EXPECT_EQ(Find<QComboBox>("CategoryComboBoxEx")->currentData().toInt(), 22);
    EXPECT_EQ(Form->MirrorText(), "http://m1.test/f.zip");
    EXPECT_EQ(Form->PostBody, "a=b");
    // The stored tags are gone once they have been read, so they cannot be applied to the next
    // link as well.
    EXPECT_TRUE(Options.Registry->ReadSetting("AddingURLOptions").isEmpty());
    EXPECT_TRUE(Options.Registry->ReadSetting("PostData").isEmpty());
}

TEST_F(FileInfoFTest, NewWindowTakesAValidURLFromTheClipboardOnly)
{
    QApplication::clipboard()->setText("  http://clip.test/file.rar ");
    OpenNew("");
    // The spaces around the copied link are trimmed before it is taken.
    EXPECT_EQ(Text("URLComboBox"), "http://clip.test/file.rar");
    Form->hide();
    QApplication::clipboard()->setText("just words");
    OpenNew("");
    EXPECT_EQ(Text("URLComboBox"), "");
    // The portal's marker is cut off, in any case.
    OpenNew("http://host.test/f.zip?DownLoad=KV&x=1");
    // The cut takes everything from the question mark on, so x=1, which follows the marker, goes
    // as well.
    EXPECT_EQ(Text("URLComboBox"), "http://host.test/f.zip");
}

TEST_F(FileInfoFTest, LaterAddsThePausedDownloadAndRemembersTheChoices)
{
    // The link is passed in quotation marks, and the record further down must hold it without
    // them.
    OpenNew("\"http://127.0.0.1:9/dir/file.zip\"");
    Find<QLineEdit>("NameEdit")->setText("my:file?.zip");
    Find<QPlainTextEdit>("CommentEdit")->setPlainText("about it");
    Find<QCheckBox>("UseMaxSectionsCheckBox")->setChecked(true);
    // The list positions start at 0 and the stored values at 1: position 1 is stored as 2
    // sections, and position 2 below as priority 3.
    Find<QComboBox>("MaxSectionsComboBox")->setCurrentIndex(1);
    Find<QComboBox>("PriorityComboBox")->setCurrentIndex(2);
    Click("LaterSpeedButton");
    ASSERT_EQ(List->Count(), 1);
    TDownloadFileData* record = List->At(0);
    EXPECT_EQ(record->URL, "http://127.0.0.1:9/dir/file.zip");
    EXPECT_EQ(record->State, dsPaused);
    EXPECT_EQ(record->SaveDir, Options.DefaultSaveFolder);
    // Characters that a file name may not contain are removed, not replaced: my:file?.zip becomes
    // myfile.zip.
    EXPECT_EQ(record->SaveAs, "myfile.zip");
    EXPECT_EQ(record->Comment, "about it");
    EXPECT_EQ(record->MaxSections, 2);
    EXPECT_EQ(record->Priority, 3);
    EXPECT_TRUE(QDir(Options.DefaultSaveFolder).exists()); // the proposed folder is made without a question
    EXPECT_TRUE(Fake.Messages.isEmpty()) << MessageTexts().join('|').toStdString();
    EXPECT_FALSE(Form->isVisible());
    // Applying also writes the link and the folder to the history files of their boxes, one entry
    // to a line.
    EXPECT_EQ(ReadLines(Fake.Temp + "URLComboBox.hnt"), QStringList{"http://127.0.0.1:9/dir/file.zip"});
    EXPECT_EQ(ReadLines(Fake.Temp + "SaveToComboBox.hnt"), QStringList{Options.DefaultSaveFolder});
}

TEST_F(FileInfoFTest, ChecksStopTheApplyWithTheirMessage)
{
    struct TCase {
        const char* URL;
        QString Folder;
        int TextID;
    };
    // This plain file sits where the last case needs a folder, so creating plainfile/sub/ has to
    // fail.
    QFile(Root + "plainfile").open(QIODevice::WriteOnly);
    const TCase cases[] = {
        {"not a link", Root + "x/", 14111},
        {"http://127.0.0.1:9/f", "relative", 14112},
        {"http://127.0.0.1:9/f", Root + "a//b/", 14112},
        {"http://127.0.0.1:9/f", Root + "plainfile/sub/", 14115},
    };
    // Five answers serve four cases. The first three cases show one message each; the last one
    // first asks whether to create the folder, gets mrYes, and then reports that this failed.
    Fake.MessageAnswers = {mrOk, mrOk, mrOk, mrYes, mrOk};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.URL);
        Fake.Messages.clear();
        OpenNew(c.URL);
        SetText("SaveToComboBox", c.Folder);
        Click("StartSpeedButton");
        EXPECT_EQ(List->Count(), 0);
        ASSERT_FALSE(Fake.Messages.isEmpty());
        // The last message is compared, because the final case shows the question about creating
        // the folder before the error.
        EXPECT_EQ(Fake.Messages.back().Text, FormatMessageText(T(4, c.TextID), c.Folder));
        EXPECT_TRUE(Form->isVisible());
        // A refused apply leaves the window open for a correction and adds nothing to the list.
        EXPECT_FALSE(Form->NotApplied);
    }
}

TEST_F(FileInfoFTest, MissingFolderIsCreatedOrReplacedByTheAnswer)
{
    // A network-share form passes the check: "//" at the very start.
    OpenNew("http://127.0.0.1:9/a.bin");
    // Root begins with a slash, so the extra one makes the path start with "//". The same pair in
    // the middle of a path is refused in the test above. On disk it still leads to Root, which is
    // why Root + "yes" is looked for below.
    SetText("SaveToComboBox", "/" + Root + "yes/");
    Fake.MessageAnswers = {mrYes};
    Click("LaterSpeedButton");
    ASSERT_EQ(Fake.Messages.size(), 1);
    EXPECT_EQ(Fake.Messages[0].Text, T(4, 14113));
    EXPECT_EQ(Fake.Messages[0].CheckBoxCaption, T(4, 14082));
    EXPECT_TRUE(QDir(Root + "yes").exists());
    ASSERT_EQ(List->Count(), 1);

    OpenNew("http://127.0.0.1:9/b.bin");
    SetText("SaveToComboBox", Root + "no/");
    // Answering No does not stop the download: the folder is not made, and the record gets the
    // default folder instead.
    Fake.MessageAnswers = {mrNo};
    Click("LaterSpeedButton");
    EXPECT_FALSE(QDir(Root + "no").exists());
    ASSERT_EQ(List->Count(), 2);
    EXPECT_EQ(List->At(1)->SaveDir, Options.DefaultSaveFolder);

    // Ticking "do not ask again" turns the question off.
    OpenNew("http://127.0.0.1:9/c.bin");
    SetText("SaveToComboBox", Root + "quiet/");
    // The ticked box clears IAskWhenForceFolder for later downloads, and the same click still
    // makes the folder.
    Fake.CheckBoxAnswers = {true};
    Click("LaterSpeedButton");
    EXPECT_FALSE(Options.IAskWhenForceFolder);
    EXPECT_TRUE(QDir(Root + "quiet").exists());
}

TEST_F(FileInfoFTest, FirstFolderMayBecomeTheDefault)
{
    // An empty default folder is what brings up the question whether the first folder used should
    // become the default.
    Options.DefaultSaveFolder.clear();
    OpenNew("http://127.0.0.1:9/a.bin", {.SaveFolder = Root + "first"});
    Fake.MessageAnswers = {mrYes};
    Click("LaterSpeedButton");
    // That is the one question asked, so the missing folder is made without a second one.
    ASSERT_EQ(Fake.Messages.size(), 1);
    EXPECT_EQ(Fake.Messages[0].Text, FormatMessageText(T(4, 14116), Root + "first/"));
    EXPECT_EQ(Options.DefaultSaveFolder, Root + "first/");
}

TEST_F(FileInfoFTest, PartFileMovesToTheCleanedNameButNeverOverAFile)
{
    QDir().mkpath(Root + "old");
    const QString part = Root + "old/file.bin.KVF";
    ASSERT_TRUE(TestEnv::WriteFile(part, "part"));
    // Cleaning takes the slash and the colon out of ../new:name.bin and leaves ..newname.bin.
    // Without the slash the dots are plain characters of the name, so the file lands in the save
    // folder and not above it.
    OpenNew("http://127.0.0.1:9/file.bin", {.FileName = "../new:name.bin", .PartialFilePath = part});
    Click("LaterSpeedButton");
    const QString moved = Options.DefaultSaveFolder + "..newname.bin.KVF";
    EXPECT_TRUE(QFile::exists(moved));
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_TRUE(Fake.Messages.isEmpty());

    // The target name is taken: the file stays, the user is told, the download is added anyway.
    ASSERT_TRUE(TestEnv::WriteFile(part, "second"));
    // This name is clean already and leads to the same target as before, which the first part file
    // now occupies.
    OpenNew("http://127.0.0.1:9/other.bin", {.FileName = "..newname.bin", .PartialFilePath = part});
    Click("LaterSpeedButton");
    // The two files have different contents, so these checks prove that neither one was
    // overwritten or moved.
    EXPECT_EQ(TestEnv::ReadFile(moved), "part");
    EXPECT_EQ(TestEnv::ReadFile(part), "second");
    ASSERT_EQ(Fake.Messages.size(), 1);
    EXPECT_EQ(Fake.Messages[0].Text, FormatMessageText(T(7, 20112), part, moved));
    EXPECT_EQ(List->Count(), 2);
}

TEST_F(FileInfoFTest, PropertiesChangeTheDownloadAndLaterChangesNothing)
{
    TAddDownloadParameters p;
    p.URL = "http://127.0.0.1:9/props.bin";
    p.SaveDir = Options.DefaultSaveFolder;
    p.AddPaused = true;
    p.MirrorText = "http://127.0.0.2:9/props.bin";
    List->AddDownload(p);
    TDownloadFileData* record = List->At(0);
    // The state is set by hand, so the window meets a complete download without anything being
    // transferred.
    record->State = dsComplete;
    Form->ShowDownloadInfo({.Download = record, .NonModal = true});
    EXPECT_EQ(Form->windowTitle(), T(8, 30301) + " - " + record->GetDisplayName());
    EXPECT_EQ(Find<QPushButton>("StartSpeedButton")->text(), T(3, 13011));
    EXPECT_FALSE(Find<QComboBox>("PriorityComboBox")->isEnabled()); // complete, not scheduled
    Screenshot("FileInfoForm-properties");
    EXPECT_EQ(Form->MirrorText(), "http://127.0.0.2:9/props.bin");
    Find<QPlainTextEdit>("CommentEdit")->setPlainText("changed");
    // For an existing download Later works as cancel, so the edited description never reaches the
    // record.
    Click("LaterSpeedButton");
    EXPECT_TRUE(record->Comment.isEmpty());

    // The second round uses a paused download and presses Start, which does apply the changes.
    record->State = dsPaused;
    Form->ShowDownloadInfo({.Download = record, .NonModal = true});
    Find<QPlainTextEdit>("CommentEdit")->setPlainText("changed");
    Find<QLineEdit>("NameEdit")->setText("re<named>.bin");
    SetText("URLComboBox", "http://127.0.0.3:9/props.bin");
    Click("StartSpeedButton");
    // The changes go into the record that was passed in; a changed link does not add a second
    // download.
    EXPECT_EQ(List->Count(), 1);
    EXPECT_EQ(record->Comment, "changed");
    EXPECT_EQ(record->SaveAs, "renamed.bin");
    EXPECT_EQ(record->URL, "http://127.0.0.3:9/props.bin");
}

TEST_F(FileInfoFTest, GroupModeKeepsURLNameMirrorsAndAnUnchosenProxy)
{
    // The group is described by a record of its own that is never in the list. Its special URL is
    // what switches the window to group mode, where the link, the name and the mirrors are
    // disabled.
    TDownloadFileData group(0, {}, true, &Options, nullptr);
    group.URL = GroupPropertiesURL;
    group.ProxyID = -10;
    Form->ShowDownloadInfo({.Download = &group, .NonModal = true});
    EXPECT_EQ(Form->windowTitle(), T(8, 30302));
    EXPECT_FALSE(Find<QComboBox>("URLComboBox")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>("NameEdit")->isEnabled());
    EXPECT_FALSE(Find<QWidget>("MirrorsTabSheet")->isEnabled());
    EXPECT_TRUE(Find<QComboBox>("SaveToComboBox")->isEnabled());
    // A ProxyID of -10 matches no entry, so the box shows no selection. Applying must leave the
    // -10 untouched, or a group whose proxy nobody chose would be given one.
    EXPECT_EQ(Find<QComboBox>("ProxyServerComboBox")->currentIndex(), -1);
    Screenshot("FileInfoForm-group");
    // A single download needs a valid folder, but in group mode an empty one is accepted without a
    // message.
    SetText("SaveToComboBox", "");
    Find<QPlainTextEdit>("CommentEdit")->setPlainText("for all");
    Click("StartSpeedButton");
    EXPECT_EQ(group.Comment, "for all");
    EXPECT_EQ(group.ProxyID, -10);
    EXPECT_EQ(group.URL, GroupPropertiesURL);
    EXPECT_TRUE(Fake.Messages.isEmpty());
}

TEST_F(FileInfoFTest, DroppedTextJoinsTheDescriptionAndAReaderNeverOverwritesIt)
{
    OpenNew("http://127.0.0.1:9/d.bin");
    // The events go to the viewport, because a QPlainTextEdit is a scroll area and receives drags
    // and drops there.
    QWidget* memo = Find<QPlainTextEdit>("CommentEdit")->viewport();
    for (const char* text : {"first", "second"}) {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(memo, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(memo, &drop);
    }
    // The second text goes on a line of its own after the first, instead of being inserted where
    // it was dropped.
    EXPECT_EQ(Find<QPlainTextEdit>("CommentEdit")->toPlainText(), "first\nsecond");
    Form->SetDescriptionIfEmpty("from the page");
    EXPECT_EQ(Find<QPlainTextEdit>("CommentEdit")->toPlainText(), "first\nsecond");
    Find<QPlainTextEdit>("CommentEdit")->clear();
    Form->SetDescriptionIfEmpty("from the page");
    EXPECT_EQ(Find<QPlainTextEdit>("CommentEdit")->toPlainText(), "from the page");
}

TEST_F(FileInfoFTest, BatchLinksReuseTheFirstChoicesAndFollowTheDerivedFolder)
{
    // Rule 4 builds the folder from the link, so the folders of the two links differ unless
    // something carries the first one over.
    Options.UseSubFolderType = 4;
    TDownloadInfoRequest first;
    first.URL = "http://a.test/x/1.bin";
    first.NonModal = true;
    first.User = "u";
    first.Password = "p";
    Form->ShowDownloadInfo(first);
    EXPECT_EQ(Text("SaveToComboBox"), Options.DefaultSaveFolder + "a.test/x/");
    Click("LaterSpeedButton");
    TDownloadInfoRequest next;
    next.URL = "http://b.test/y/2.bin";
    // With ReuseSettings the call adds the download by itself, and no button is pressed for it.
    // The user name and the paused state come from the first link, while the folder is worked out
    // from this link, as the first proposal was left unchanged.
    next.ReuseSettings = true;
    Form->ShowDownloadInfo(next);
    ASSERT_EQ(List->Count(), 2);
    EXPECT_EQ(List->At(1)->SaveDir, Options.DefaultSaveFolder + "b.test/y/");
    EXPECT_EQ(List->At(1)->User, "u");
    EXPECT_EQ(List->At(1)->State, dsPaused); // the first link's Later holds for the batch

    // A folder the user typed for the first link stays for the next ones.
    first.URL = "http://a.test/x/3.bin";
    Form->ShowDownloadInfo(first);
    // The typed folder differs from the proposed one, which marks it as the user's choice. The
    // fourth download therefore goes to typed/ and not to b.test/y/.
    SetText("SaveToComboBox", Root + "typed/");
    Fake.MessageAnswers = {mrYes};
    Click("LaterSpeedButton");
    next.URL = "http://b.test/y/4.bin";
    Form->ShowDownloadInfo(next);
    ASSERT_EQ(List->Count(), 4);
    EXPECT_EQ(List->At(3)->SaveDir, Root + "typed/");
}

TEST_F(FileInfoFTest, ShiftSchedulesAndAltRaisesThePriorityOfANewDownload)
{
    struct THeldKeys : IKeyboardState {
        bool IsKeyPressed(int key) override { return key == VK_SHIFT || key == VK_MENU; }
    } keys;
    // The service host is given as a whole, so the main window and the proxies are named again
    // beside the keyboard. The keys object is declared first and so outlives the scope that points
    // to it.
    TServiceScope held(TServiceHost{.MainWindow = &Fake, .Keyboard = &keys, .Proxies = Proxies.get()});
    OpenNew("http://127.0.0.1:9/keys.bin");
    Click("LaterSpeedButton");
    ASSERT_EQ(List->Count(), 1);
    // Both keys count as held during the one click on Later: Shift sets Sheduled to 1 and Alt sets
    // Priority to 1.
    EXPECT_EQ(List->At(0)->Sheduled, 1);
    EXPECT_EQ(List->At(0)->Priority, 1);
}

TEST_F(FileInfoFTest, CopyKeysPutTheURLOrTheSelectionOnTheClipboardUnseenByTheMonitor)
{
    OpenNew("http://127.0.0.1:9/copy.bin", {.Description = "its words"});
    // The key press is sent straight to the target widget, so the result does not depend on which
    // window has the focus.
    const auto press = [&](QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    };
    // With Shift the description is added after the link, separated by a space; without it the
    // link is copied alone.
    press(Form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "http://127.0.0.1:9/copy.bin its words");
    press(Form.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "http://127.0.0.1:9/copy.bin");
    // Typed into a box with a selection, the box's selection is copied, and the monitor is told too.
    QLineEdit* urlBox = Find<QComboBox>("URLComboBox")->lineEdit();
    urlBox->setSelection(7, 9);
    press(urlBox, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "127.0.0.1");
    // Each of the three copies announces exactly the text it put on the clipboard, in the order of
    // the key presses.
    EXPECT_EQ(Host.Calls, QStringList({"ignore http://127.0.0.1:9/copy.bin its words",
                                       "ignore http://127.0.0.1:9/copy.bin", "ignore 127.0.0.1"}));
    // Ctrl+Enter is Later for a new download.
    press(Form.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->At(0)->State, dsPaused);
}

TEST_F(FileInfoFTest, ModalWindowAnswersOneWhenAppliedAndTwoWhenLaterCancelsProperties)
{
    // ShowDownloadInfo blocks while the modal window is open, so the click is queued beforehand.
    // The zero timer fires as soon as the window's own event loop runs.
    const auto clickWhenShown = [](const char* button) {
        QTimer::singleShot(0, [button] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->findChild<QPushButton*>(QLatin1String(button))->click();
        });
    };
    // A mirror asked for in an input box does not end the modal window.
    QTimer::singleShot(0, [] {
        auto* modal = qobject_cast<TFileInfoForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(modal);
        // The inner timer is set before AddMirrorAction is triggered, because the input box blocks
        // in its turn. Once the timer has filled in and accepted the box, trigger returns and the
        // Start click ends the outer window.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                box->setTextValue("http://127.0.0.2:9/modal.bin");
                box->accept();
            }
        });
        modal->AddMirrorAction->trigger();
        modal->StartSpeedButton->click();
    });
    TDownloadInfoRequest request;
    request.URL = "http://127.0.0.1:9/modal.bin";
    EXPECT_EQ(Form->ShowDownloadInfo(request), 1);
    ASSERT_EQ(List->Count(), 1);
    // Mirrors may be null, so that case is compared as an empty string and fails the check without
    // a crash.
    EXPECT_EQ(List->At(0)->Mirrors ? List->At(0)->Mirrors->GetText().trimmed() : QString(),
              "http://127.0.0.2:9/modal.bin");
    clickWhenShown("LaterSpeedButton");
    EXPECT_EQ(Form->ShowDownloadInfo({.Download = List->At(0)}), 2);
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(FileInfoFTest, SiteManagerCategoryAndFolderRules)
{
    TSitePasswordList sites(Root + "1.SPL");
    // The list is a local object passed by pointer, so the pointer is set back to null before the
    // object goes out of scope.
    SetSitePasswordList(&sites);
    // The sites carry different categories, 23 and 1, and different folders, so the second link
    // must replace both values left by the first.
    sites.AddSite("sites.test", "", "", Root + "site/", 0, 0, 23, 0);
    sites.AddSite("folder.test", "", "", Root + "only/", 0, 0, 1, 0);
    OpenNew("");
    // Typing a link of a managed site takes its category and folder.
    SetText("URLComboBox", "http://sites.test/a.mp3");
    EXPECT_EQ(Find<QComboBox>("CategoryComboBoxEx")->currentData().toInt(), 23);
    EXPECT_EQ(Text("SaveToComboBox"), Root + "site/");
    SetText("URLComboBox", "http://folder.test/b.bin");
    EXPECT_EQ(Find<QComboBox>("CategoryComboBoxEx")->currentData().toInt(), 1);
    EXPECT_EQ(Text("SaveToComboBox"), Root + "only/");
    SetSitePasswordList(nullptr);

    // The folder button makes the shown folder the default one after asking; category folders follow.
    Nodes->FindNode(22)->SaveTo = Options.DefaultSaveFolder + "Archives/";
    SetText("SaveToComboBox", Root + "newbase");
    Fake.MessageAnswers = {mrYes};
    Click("SetAsDefaultFolderSpeedButton");
    ASSERT_EQ(Fake.Messages.size(), 1);
    EXPECT_EQ(Fake.Messages[0].Text, FormatMessageText(T(4, 14135), Root + "newbase/"));
    EXPECT_EQ(Options.DefaultSaveFolder, Root + "newbase/");
    EXPECT_EQ(Nodes->FindNode(22)->SaveTo, Root + "newbase/Archives/");

    // With the last-folder choice on, a folder typed for a category becomes that category's folder.
    Options.UseSetLastCategoryFolderAsDefault = true;
    OpenNew("http://127.0.0.1:9/c.zip");
    auto* categories = Find<QComboBox>("CategoryComboBoxEx");
    categories->setCurrentIndex(categories->findData(22));
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the signal
    // is raised by hand to make the window react.
    categories->activated(categories->currentIndex());
    EXPECT_EQ(Text("SaveToComboBox"), Root + "newbase/Archives/");
    SetText("SaveToComboBox", Root + "zips/");
    Fake.MessageAnswers = {mrYes};
    Click("LaterSpeedButton");
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->At(0)->NodeID, 22);
    // The typed folder is stored in the category itself, so it replaces newbase/Archives/ for
    // later downloads too.
    EXPECT_EQ(Nodes->FindNode(22)->SaveTo, Root + "zips/");
}
