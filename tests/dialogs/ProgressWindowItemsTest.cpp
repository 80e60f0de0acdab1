// The progress window's banner, ZIP, log, delete, preview and opinion items, acting through the real main
// window (a program folder of the test's own, with a banner index in its temp/ folder).
#include "support/InputEvents.h"
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/ConnectionTypes.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "dialogs/download/DownloadProgressForm.h"
#include "dialogs/download/MainFormProgressHost.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/ModalAnswers.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/skins/MySkin.h"
#include "mainwindow/tray/ProgressF.h"
#include "peers/NginxPeer.h"
#include "platform/RecordingShellLauncher.h"
#include "platform/Registry.h"
#include "support/PartFileWriter.h"
#include "support/ProgramForm.h"
#include "support/TestEnv.h"

namespace {

// A strip of square tiles of side 16, tile i filled with colour(i), as a skin's bitmap.
QByteArray Strip(int tiles, const std::function<QColor(int)>& colour)
{
    // The tiles lie side by side, so tile t covers the columns from t * 16 to t * 16 + 15. Forty
    // tiles make a picture of 640 by 16.
    QImage image(tiles * 16, 16, QImage::Format_RGB32);
    for (int t = 0; t < tiles; ++t)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.setPixelColor(t * 16 + x, y, colour(t));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes and must be open before the image is saved to it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Reads the pixel in the middle, which for a 16 by 16 tile is (8, 8). An empty picture gives an
// invalid colour, so a comparison with an expected colour fails instead of reading outside the
// image.
QColor Centre(const QPixmap& picture)
{
    const QImage image = picture.toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Runs the real main window in a temporary program folder, with a recording launcher in place of
// the browser. Host joins a progress window to that main window, so a click in the progress window
// passes through Host to Form, and its effect is read from Form, the record or Launcher.
class ProgressWindowItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        const QString program = Home.path() + "/program/";
        QDir().mkpath(program + "temp");
        // The data files come from the build folder named by KV_BINARY_DIR; without them SetUp
        // stops here.
        const QString built = qEnvironmentVariable("KV_BINARY_DIR") + "/";
        for (const char* file : {"kelvane.dat", "nodelist.xml", "typeconn.cfg"})
            ASSERT_TRUE(QFile::copy(built + file, program + file));
        // The banner is 60 pixels high, the same amount by which a window without a banner is
        // shorter in the first test.
        QImage picture(468, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(program + "temp/zip.png"));
        // The one entry is for the extension zip in all countries, so a .zip download gets a
        // banner and a .txt download gets none. Its address need not answer, because Launcher only
        // records what would be opened.
        ASSERT_TRUE(TestEnv::WriteFile(program + "temp/dbans.lnk",
                                       "<banner><file>zip.png</file><countries>ALL</countries>"
                                       "<url>http://127.0.0.1:9/zip-banner</url><extensions>zip</extensions>"
                                       "</banner>\n"));
        // Packed before the main window starts, so the skin already lies in its folder whenever
        // the skins menu is filled.
        PackTestSkin(program + "Skins/");
        // The services must stand before Form starts. The scope is given pointers to KeepDefault
        // and Launcher, which therefore have to outlive it.
        Scope = std::make_unique<TServiceScope>(
            TServiceHost{.ConnectionTypeChooser = &KeepDefault, .ShellLauncher = &Launcher});
        TMainFormParameters parameters;
        parameters.ProgramFolder = program;
        // The main window's timer stays off; tests that need a tick call TimerTimer themselves,
        // which keeps the order of events fixed.
        parameters.StartTimer = false;
        Form.Start(parameters);
        Host.Form = Form.get();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: first the host lets go of the main window,
        // then the window goes, and last the services it ran with.
        Host.Form = nullptr;
        Form.reset();
        Scope.reset();
    }
    // Adds a download that stays paused, so no connection is attempted, and looks it up again by
    // its address. The name's extension decides which banner and menu items a test gets to see.
    TDownloadFileData* AddPaused(const QString& name)
    {
        TAddDownloadParameters add;
        add.URL = "http://127.0.0.1:9/" + name;
        add.SaveDir = Home.path() + "/files/";
        add.AddPaused = true;
        Form->DownloadList()->AddDownload(add);
        return Form->DownloadList()->FindByURL(add.URL, QString());
    }
    // "Test.skn": its own colours of the progress bar and the ZIP marks, resume pictures (0 green, 1 red),
    // the menus' picture 21 (URL) and 8 (opinion) and the buttons' picture 14 (the additional link).
    static void PackTestSkin(const QString& folder)
    {
        QDir().mkpath(folder);
        // Each pair is the name inside the archive and the contents stored under it.
        const QList<QPair<QString, QByteArray>> files{
            {"test.cfg", "TransparentColor=$FF00FF\nProgressFormIndicatorInfoColor=$0000C8\n"
                         "ProgressFormZIPIndicatorInfoColor=$00A000\n"},
            {"tb_btn.bmp", Strip(40, [](int) { return QColor(0, 0, 200); })},
            {"category.bmp", Strip(40, [](int) { return QColor(200, 0, 0); })},
            {"states.bmp", Strip(24, [](int) { return QColor(200, 200, 0); })},
            {"resume.bmp", Strip(2, [](int t) { return t == 0 ? QColor(0, 180, 0) : QColor(180, 0, 0); })},
            {"menu.bmp", Strip(30, [](int t) { return t == 21 ? QColor(0, 90, 250) : QColor(90, 90, 90); })},
            {"buttons.bmp",
             Strip(20, [](int t) { return t == 14 ? QColor(250, 140, 0) : QColor(60, 60, 60); })},
        };
        // Python sees "-c" as argument 0 and the archive as argument 1; from 2 on come pairs of
        // entry name and file to read, which is why the loop steps by two.
        QStringList args{"-c",
                         "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                         "for i in range(2, len(sys.argv), 2):\n"
                         "    z.writestr(sys.argv[i], open(sys.argv[i + 1], 'rb').read())\nz.close()\n",
                         folder + "Test.skn"};
        for (const auto& [name, bytes] : files) {
            // The prefix is used only on disk. Inside the archive the entry has its plain name, so
            // "stage-menu.bmp" is packed as "menu.bmp".
            ASSERT_TRUE(TestEnv::WriteFile(folder + "stage-" + name, bytes));
            args << name << folder + "stage-" + name;
        }
        QProcess python;
        python.start("python3", args);
        ASSERT_TRUE(python.waitForFinished(30000) && python.exitCode() == 0);
    }
    // Picks the skin as a user does, through its menu item. A caption that is not in the menu is
    // reported as a failure here, so a missing skin is not mistaken for a wrong colour later.
    void ChooseSkin(const QString& caption)
    {
        for (QAction* item : Form->findChild<QMenu*>("SkinsMenuItem")->actions())
            if (item->text() == caption) {
                item->trigger();
                // Leaves at once, so the loop does not touch the menu's items after the skin has
                // changed.
                return;
            }
        ADD_FAILURE() << "no skin " << caption.toStdString();
    }
    static void Screenshot(QWidget* window, const QString& name)
    {
        const QString dir = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots/";
        QDir().mkpath(dir);
        window->grab().save(dir + name + ".png");
    }
    // The menu as it is prepared when it opens.
    void OpenMenu(TDownloadProgressForm& window) { emit window.AdditionalPopupMenu->aboutToShow(); }
    // Takes a caption from the main window's own language, so the tests compare against the text
    // in use and not a copy of it.
    QString Text(int section, int id) const { return Form->InterfaceText(section, id); }

    QTemporaryDir Home;
    TNoWindowConnectionTypeChooser KeepDefault;
    TRecordingShellLauncher Launcher;
    std::unique_ptr<TServiceScope> Scope;
    TProgramForm Form;
    TMainFormProgressHost Host;
};

TEST_F(ProgressWindowItemsTest, TheMenuOffersWhatTheDownloadAllowsAndTheBannerFitsItsExtension)
{
    TDownloadFileData* record = AddPaused("archive.zip");
    ASSERT_TRUE(record);
    // This line makes the log items available; notes.txt below gets none and shows them disabled.
    record->AddLogLine(0, lkInfo, "Start connection");
    TDownloadProgressForm window(*record, &Host);
    window.Show();

    EXPECT_TRUE(window.bnrPanel->isVisible());
    EXPECT_FALSE(window.BannerImage->pixmap().isNull());
    EXPECT_EQ(window.BannerURL, "http://127.0.0.1:9/zip-banner");
    // The full height with the banner panel; without it the window is 279 - 60 = 219 high.
    EXPECT_EQ(window.height(), 279);
    InputEvents::Click(window.BannerImage);
    EXPECT_EQ(Launcher.Opened, QList<QUrl>{QUrl("http://127.0.0.1:9/zip-banner")});

    OpenMenu(window);
    EXPECT_EQ(window.DeleteMenuItem->text(), Form->MainActionList()->Action("DeleteAction")->text());
    EXPECT_TRUE(window.DeleteMenuItem->isEnabled());
    EXPECT_TRUE(window.GetZIPContentsMenuItem->isVisible())
        << "a .zip whose directory may still be asked for";
    EXPECT_FALSE(window.PreviewZIPMenuItem->isVisible()) << "no directory known yet";
    EXPECT_TRUE(window.ShowLogMenuItem->isEnabled());
    EXPECT_TRUE(window.SaveFullLogToFileMenuItem->isEnabled());
    EXPECT_FALSE(window.PreviewMenuItem->isEnabled()) << "a ZIP archive is no media file";
    EXPECT_FALSE(window.PlaySpeedButton->isVisible());
    EXPECT_FALSE(window.OpinionLabel->isVisible()) << "no portal knows the download";

    record->ResumeMode = 1; // a server that refuses ranges cannot hand out the directory alone
    // The items are worked out when the menu opens, so a change to the record shows only after
    // opening it again.
    OpenMenu(window);
    EXPECT_FALSE(window.GetZIPContentsMenuItem->isVisible());

    window.ShowLogMenuItem->trigger();
    // The log panel of the main window has switched to this download.
    EXPECT_EQ(Form->Log()->ShownID(), record->ID);

    const QString screenshots = qEnvironmentVariable("KV_BINARY_DIR") + "/screenshots/";
    QDir().mkpath(screenshots);
    window.grab().save(screenshots + "DownloadProgressForm-banner.png");

    TDownloadFileData* plain = AddPaused("notes.txt");
    TDownloadProgressForm other(*plain, &Host);
    other.Show();
    EXPECT_FALSE(other.bnrPanel->isVisible()) << "no banner fits .txt";
    EXPECT_EQ(other.height(), 279 - 60);
    OpenMenu(other);
    EXPECT_FALSE(other.GetZIPContentsMenuItem->isVisible());
    EXPECT_FALSE(other.ShowLogMenuItem->isEnabled()) << "an empty log";
}

TEST_F(ProgressWindowItemsTest, DeletingAsksFirstAndQueuesTheDownloadForTheMainWindowsTimer)
{
    TDownloadFileData* record = AddPaused("big.iso");
    const int id = record->ID;
    Form->Options()->IAskWhenDelete = true;
    TDownloadProgressForm window(*record, &Host);
    window.Show();

    QList<TSeenBox> seen;
    // The answer must be waiting before the item is triggered, since trigger returns only after
    // the question is closed.
    ClickCaptionOnNextModal(Text(lsGeneralMessages, 13013), &seen); // No
    window.DeleteMenuItem->trigger();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Text, Text(lsUserMessages, 14080));
    EXPECT_TRUE(window.isVisible());
    // After No the window stays open and nothing is queued.
    EXPECT_TRUE(Form->PendingDeleteIDs.isEmpty());

    ClickCaptionOnNextModal(Text(lsGeneralMessages, 13012), &seen); // Yes
    window.DeleteMenuItem->trigger();
    EXPECT_FALSE(window.isVisible());
    // The queue is a text of IDs, each followed by a space, hence the trimming before the
    // comparison.
    EXPECT_EQ(Form->PendingDeleteIDs.trimmed(), QString::number(id));
    EXPECT_FALSE(Form->PendingDeleteFiles);
    // The deletion is done by the timer and not by the click. Up to four ticks are allowed, and
    // the loop ends as soon as the queue is empty, so a queue that never empties fails the checks
    // below and does not hang the test.
    for (int tick = 0; tick < 4 && !Form->PendingDeleteIDs.isEmpty(); ++tick)
        Form->TimerTimer();
    // The record is still in the list; deleting only moved it to node 4.
    ASSERT_TRUE(Form->DownloadList()->FindByID(id));
    EXPECT_EQ(Form->DownloadList()->FindByID(id)->NodeID, 4) << "in the recycle bin";

    // Held Ctrl or Shift asked for the deletion with the file: the timer takes the part file too.
    TDownloadFileData* partly = AddPaused("partly.iso");
    // The part file is named after the target with ".KVF" added, so the target has to be set
    // before the file is written.
    partly->TargetPath = Home.path() + "/files/partly.iso";
    QDir().mkpath(Home.path() + "/files");
    ASSERT_TRUE(TestEnv::WriteFile(partly->TargetPath + ".KVF", "part"));
    // Written straight into the queue, in the form the window leaves there, in place of holding a
    // key during the click.
    Form->PendingDeleteIDs = QString::number(partly->ID) + ' ';
    Form->PendingDeleteFiles = true;
    for (int tick = 0; tick < 4 && !Form->PendingDeleteIDs.isEmpty(); ++tick)
        Form->TimerTimer();
    EXPECT_EQ(partly->NodeID, 4);
    EXPECT_FALSE(QFile::exists(partly->TargetPath + ".KVF"));
}

// A click on the section bar opens the main window's menu of indicator styles; a choice there repaints
// the bar with that style's pictures.
TEST_F(ProgressWindowItemsTest, TheSectionBarsMenuChoosesTheIndicatorPictures)
{
    TDownloadFileData* record = AddPaused("movie.avi");
    auto* shown = new TDownloadProgressForm(*record, &Host);
    // The record now owns the window, so the test must not delete it and goes on using it through
    // the reference below.
    record->Attach().ProgressForm.reset(shown); // the list repaints the windows of its records
    TDownloadProgressForm& window = *shown;
    window.Show();
    // Remembered before the choice, because the last check is that the new style's picture has a
    // different colour.
    const QColor standard = Centre(window.SIPaintBox->Pictures().DoneBar);
    QMenu* menu = Form->ProgressIndicatorMenu();
    ASSERT_NE(menu, nullptr);
    InputEvents::Click(window.SIPaintBox);
    ASSERT_TRUE(menu->isVisible());
    // The place in the menu, the object name and the stored style number all have to agree on 13.
    EXPECT_EQ(menu->actions().value(13)->objectName(), "Color13");
    EXPECT_TRUE(menu->actions().value(0)->isChecked()) << "the standard style is the current one";
    menu->actions().value(13)->trigger(); // "Hot"
    // Triggering an item from code does not close the menu, so it is hidden here.
    menu->hide();
    EXPECT_EQ(Form->Options()->PFIndicatorResID, 13);
    EXPECT_EQ(window.SIPaintBox->Style(), 13);
    EXPECT_NE(Centre(window.SIPaintBox->Pictures().DoneBar), standard);
}

// A ZIP archive's entries on the bar: every local header is marked, the data of an entry left out is
// cleared back to the empty bar; nothing shows before the directory is known.
TEST_F(ProgressWindowItemsTest, TheBarMarksTheEntriesOfAZipArchive)
{
    TZIP zip;
    EXPECT_TRUE(TSectionBar::EntryMarks(&zip).empty()) << "no directory yet";
    // The marks depend on this mode: the same object gave none a moment ago.
    zip.Mode = TZIP::DirectoryKnown;
    // The directory begins at 1000 and the file is taken as 1100 bytes long further down, so the
    // last 100 bytes belong to no entry.
    zip.DirectoryOffset = 1000;
    // The entries start at 0, 300 and 700. The flag at the end tells whether the entry is wanted;
    // only b.bin is left out.
    zip.Entries = {
        {"a.txt", 0, 0, {}, 0, true}, {"b.bin", 0, 0, {}, 300, false}, {"c.txt", 0, 0, {}, 700, true}};
    const std::vector<TZipEntryMark> marks = TSectionBar::EntryMarks(&zip);
    ASSERT_EQ(marks.size(), 3u);
    // The header ends at 300 + 30 + 5 = 335, the 5 being the length of "b.bin", and the data runs
    // to the next entry at 700.
    EXPECT_EQ(marks[1], (TZipEntryMark{300, 335, 700, false})) << "30 bytes and the name, then its data";
    // No entry follows, so the end comes from DirectoryOffset: from 700 + 30 + 5 = 735 to 1000.
    EXPECT_EQ(marks[2], (TZipEntryMark{700, 735, 1000, true})) << "the last runs to the directory";
    const TZipSpans spans = TSectionBar::ZipSpans(marks, 1100, 112);
    // The expected pixels come from the bar's own conversion, so the checks below are about which
    // spans are chosen and not about rounding.
    const auto x = [](qint64 position) { return TSectionsPaintBox::PositionX(position, 1100, 112); };
    // Only the data of b.bin is cleared, from 335 to 700. Its header from 300 to 335 stays marked
    // like the other two.
    EXPECT_EQ(spans.Cleared, (QList<QPair<int, int>>{{x(335), x(700)}}));
    EXPECT_EQ(spans.Marked, (QList<QPair<int, int>>{{x(0), x(35)}, {x(300), x(335)}, {x(700), x(735)}}));
    EXPECT_TRUE(TSectionBar::ZipSpans(marks, 0, 112).Marked.isEmpty()) << "no size, no marks";

    TDownloadFileData* record = AddPaused("parts.zip");
    // The record gets its own copy of the archive data, and its size matches the 1100 used above.
    record->Zip = std::make_shared<TZIP>(zip);
    record->Size = 1100;
    TDownloadProgressForm window(*record, &Host);
    window.Show();
    window.UpdateAll(*record);
    // UpdateAll carries the record's entries to the bar, with the same marks as worked out
    // directly.
    EXPECT_EQ(window.SIPaintBox->ZipEntries, marks);
}

// Ctrl+C in the URL box copies its selection through the clipboard monitor, which will not take the link
// for a new one; the advertising picture opens the makers' page about it.
TEST_F(ProgressWindowItemsTest, CtrlCCopiesTheSelectionPastTheClipboardMonitor)
{
    TDownloadFileData* record = AddPaused("archive.zip");
    TDownloadProgressForm window(*record, &Host);
    window.Show();
    window.UpdateAll(*record);
    window.UrlLabel->setFocus();
    window.UrlLabel->setSelection(7, 9); // "127.0.0.1"
    // Emptied first, so text left from before cannot make the check pass.
    QApplication::clipboard()->clear();
    // As a key press reaches a focused box: first as a possible shortcut, then as the key.
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
        QKeyEvent key(type, Qt::Key_C, Qt::ControlModifier, "c");
        QCoreApplication::sendEvent(window.UrlLabel, &key);
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "127.0.0.1");
    // The monitor remembers the copied text as the last one it has seen, which is how it knows it
    // again.
    EXPECT_EQ(Form->LinkIntake()->LastClipboardURL, "127.0.0.1");

    ASSERT_TRUE(window.AdvImage->isVisible()) << "shown with the banner";
    InputEvents::Click(window.AdvImage);
    // Ends the test before last() is called on an empty list.
    ASSERT_FALSE(Launcher.Opened.isEmpty());
    EXPECT_EQ(Launcher.Opened.last().path(), "/kv/index.phtml");
    EXPECT_EQ(Launcher.Opened.last().query(), "page=adv&source=kv1");
}

// Under a skin the progress window takes the links' pictures, the resume pictures and the bar's colours
// from it, also when the window was open before the skin changed; the small progress window takes the
// skin's progress colour.
TEST_F(ProgressWindowItemsTest, TheProgressWindowsTakeTheirPicturesFromTheSkin)
{
    TDownloadFileData* record = AddPaused("archive.zip");
    record->DownloadedSize = 5000;
    record->Size = 20000;
    auto* shown = new TDownloadProgressForm(*record, &Host);
    record->Attach().ProgressForm.reset(shown); // the skin change reaches the windows of the list's records
    TDownloadProgressForm& window = *shown;
    window.Show();
    window.UpdateAll(*record);
    // Read before a skin is chosen, so the pictures found afterwards must come from the skin.
    EXPECT_TRUE(window.URLImage->pixmap().isNull()) << "no skin, no picture";

    ChooseSkin("Test");
    ASSERT_NE(Form->Skin(), nullptr);
    ASSERT_TRUE(Form->SkinFileName.endsWith("Test.skn"));
    EXPECT_EQ(Centre(window.URLImage->pixmap()), QColor(0, 90, 250)) << "the menus' picture 21";
    EXPECT_EQ(Centre(window.AdditionalImage->pixmap()), QColor(250, 140, 0)) << "the buttons' picture 14";
    EXPECT_EQ(Centre(window.OpinionImage->pixmap()), QColor(90, 90, 90)) << "the menus' picture 8";
    EXPECT_EQ(window.SIPaintBox->FrameColor, Form->Skin()->ProgressFormIndicatorInfoColor);
    EXPECT_EQ(window.SIPaintBox->ZipColor, Form->Skin()->ProgressFormZIPIndicatorInfoColor);
    // Guards the comparison above: had the skin's colour not been read, both sides could still
    // hold the same default.
    EXPECT_NE(window.SIPaintBox->FrameColor, QColor(0, 0, 128)) << "the skin's, not the default navy";
    // State 2 shows the first tile of resume.bmp, green, state 1 the second, red, and state 0
    // clears the picture, so an earlier one must not stay behind.
    window.SetResumeSupport(2);
    EXPECT_EQ(Centre(window.ResumePaintBox->pixmap()), QColor(0, 180, 0));
    window.SetResumeSupport(1);
    EXPECT_EQ(Centre(window.ResumePaintBox->pixmap()), QColor(180, 0, 0));
    window.SetResumeSupport(0);
    EXPECT_TRUE(window.ResumePaintBox->pixmap().isNull());
    window.SetResumeSupport(2);
    Screenshot(&window, "DownloadProgressForm-skin");

    // This window is made after the skin was chosen, so it has to fetch its pictures while being
    // built and not through a skin change.
    TDownloadProgressForm later(*AddPaused("later.iso"), &Host);
    EXPECT_EQ(Centre(later.URLImage->pixmap()), QColor(0, 90, 250)) << "a new window under the skin";

    // The small window is given the main window and takes the bar's colour from the skin chosen
    // there.
    TProgressForm small(Form.get());
    small.Prepare("Reading", "Reading the list", false, 100);
    small.SetProgress(60);
    EXPECT_EQ(small.ProgressBar->palette().color(QPalette::Highlight),
              Form->Skin()->ProgressFormIndicatorInfoColor);
    small.show();
    Screenshot(&small, "ProgressForm-skin");
}

TEST_F(ProgressWindowItemsTest, ThePlayButtonAndThePreviewItemPlayWhatHasArrivedOfASound)
{
    TDownloadFileData* record = AddPaused("song.mp3");
    record->TargetPath = Home.path() + "/files/song.mp3";
    const QByteArray data(6000, 'a');
    // Of the 6000 bytes only the first 4000 are given as arrived, so a preview can be told from
    // the whole file by its length.
    ASSERT_TRUE(TestEnv::WritePartFile(record->TargetPath, data, 4000));
    TDownloadProgressForm window(*record, &Host);
    window.Show();
    window.UpdateAll(*record); // the record's own refresh
    EXPECT_TRUE(window.PlaySpeedButton->isVisible());
    EXPECT_TRUE(window.PlaySpeedButton->isEnabled());
    EXPECT_EQ(window.PlaySpeedButton->text(), Text(lsMainMenu, 11036));
    Screenshot(&window, "DownloadProgressForm-preview");
    OpenMenu(window);
    EXPECT_TRUE(window.PreviewMenuItem->isEnabled());

    // The launcher is handed a copy in the preview folder under the download's own name, not the
    // unfinished file itself.
    const QUrl copy = QUrl::fromLocalFile(Form->Folders().Preview + "song.mp3");
    InputEvents::Click(window.PlaySpeedButton);
    EXPECT_EQ(Launcher.Opened, QList<QUrl>{copy});
    window.PreviewMenuItem->trigger();
    // The button and the menu item lead to the same copy, so the second preview adds the same
    // address once more.
    EXPECT_EQ(Launcher.Opened, (QList<QUrl>{copy, copy}));
    // The copy holds exactly the arrived part, 4000 bytes, and nothing of the missing 2000.
    EXPECT_EQ(TestEnv::ReadFile(copy.toLocalFile()), data.left(4000));

    // An ID the list does not hold, or no main window, offers nothing.
    QString caption = "stale";
    // The caption starts as "stale", so finding it empty shows that a refused call clears it and
    // does not just leave it alone.
    EXPECT_FALSE(Host.PreviewMediaDownload(record->ID + 1000, true, caption));
    EXPECT_TRUE(caption.isEmpty());
    Host.Form = nullptr;
    caption = "stale";
    EXPECT_FALSE(Host.PreviewMediaDownload(record->ID, true, caption));
    // Put back before the test ends, because the window still open here works through the same
    // host.
    Host.Form = Form.get();
    EXPECT_TRUE(caption.isEmpty());
}

TEST_F(ProgressWindowItemsTest, TheOpinionLinkAndTheMirrorSearchOpenThePortalsPagesAboutTheDownload)
{
    QTemporaryDir server;
    Peers::TNginx portal;
    const QByteArray log = server.path().toUtf8() + "/portal.log";
    // The log keeps the method, the address and the length of the body but not the body itself.
    // The tests below therefore recognise a request by its length.
    ASSERT_TRUE(portal.Start(server.path(),
                             "access_log " + log +
                                 " portal;\n"
                                 "location ~ \\.php$ { default_type text/html; return 200 'ok'; }",
                             nullptr, "log_format portal '$request_method $uri length=$content_length';"));
    // Directs the portal's requests to the local server, whose port is known only after it has
    // started.
    T3RKRegistry("Kelvane").WriteSetting("PortalHost", QStringLiteral("127.0.0.1:%1").arg(portal.Port));
    Form->show();
    TAddDownloadParameters add;
    // The "&" in the name is there on purpose: sent as it is, it would end the form field in the
    // middle of the address.
    add.URL = "http://files.example/pub/big&small.iso";
    add.SaveDir = Home.path() + "/files/";
    add.AddPaused = true;
    Form->DownloadList()->AddDownload(add);
    TDownloadFileData* record = Form->DownloadList()->FindByURL(add.URL, QString());
    ASSERT_TRUE(record);
    record->Size = 300000;
    record->ResumeMode = 2;
    // The user turned the portal report on: the portal may hear of the download.
    Form->Options()->dontSendLinks = false;
    TDownloadProgressForm window(*record, &Host);
    window.Show();
    ASSERT_TRUE(window.OpinionLabel->isVisible()) << "a download the portal may know";

    // The address as a form field, with the dots encoded too. It is 58 characters long, and the
    // expected lengths are built from it.
    const QString link = "url=http%3A%2F%2Ffiles%2Eexample%2Fpub%2Fbig%26small%2Eiso";
    // The request goes out on its own time, so the log is read again and again for up to ten
    // seconds until the line appears.
    const auto requested = [&](const QString& line) {
        return TestEnv::WaitUntil([&] { return TestEnv::ReadFile(log).contains(line.toUtf8()); }, 10000);
    };
    InputEvents::Click(window.OpinionLabel);
    // The body is "readcomments=1&", 15 characters, followed by the link, so the line must say
    // length=73.
    EXPECT_TRUE(requested("POST /file.php length=" + QString::number(("readcomments=1&" + link).size())))
        << TestEnv::ReadFile(log).toStdString();
    OpenMenu(window);
    window.FindMirrorsMenuItem->trigger();
    // The mirror search sends the download's ID in front of the link. A one-digit ID gives 6 + 58
    // = 64, which keeps this request apart from the 73 of the opinion.
    const QString did = "did=" + QString::number(record->ID) + "&";
    EXPECT_TRUE(requested("POST /file.php length=" + QString::number((did + link).size())))
        << TestEnv::ReadFile(log).toStdString();

    record->stodt = 1; // the user asked that this download is never told to the portal
    // Setting the state text makes the window decide again whether the label may show; changing
    // the record alone does not repaint it.
    window.SetStateText(dsPaused, QString());
    EXPECT_FALSE(window.OpinionLabel->isVisible());
}

} // namespace
