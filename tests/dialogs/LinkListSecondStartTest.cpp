// A page's links handed over as a browser add-in hands them: the links in "urls.xml" of the link-exchange
// folder, then a second start of the real program with "-addurls". The first start runs in this test, as the
// program's own pre-start check and application object start it, so that its caught-links window and the
// batch's add-download window can be answered by clicks on their buttons.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "LinkListWindowsFixture.h"
#include "core/URLsList.h"
#include "mainwindow/ModalAnswers.h"
#include "mainwindow/intake/RunningInstance.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "peers/NginxPeer.h"
#include "platform/WindowMessages.h"
#include "support/TestEnv.h"

namespace {

QString ProgramPath()
{
    return qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane";
}

class LinkListSecondStartTest : public TLinkListWindowsFixture {
protected:
    void SetUp() override
    {
        TLinkListWindowsFixture::SetUp();
        ASSERT_TRUE(Nginx.Start(Home.path() + "/nginx"));
        // The program's own pre-start check: nothing else runs on this home, so this start takes the
        // instance lock and names its application window, where a second start looks for it.
        ASSERT_FALSE(CheckRunningInstance({}, ProgramPath()));
    }
    void TearDown() override
    {
        TLinkListWindowsFixture::TearDown();
        // The application window was published in this home's runtime folder; the next test's home gets
        // its own.
        delete ApplicationWindow();
    }

    // The page of links a browser add-in writes, each link to nginx.
    bool WritePage(const QStringList& names)
    {
        TURLsList page;
        for (const QString& name : names)
            page.Links.push_back({Nginx.Url(name), "about " + name});
        page.Referer = Nginx.Url("page.htm");
        return WriteURLsList(URLsListPath(), page);
    }

    // Starts the real program a second time, as an add-in does after writing the page, and runs this
    // program's events until it ended; answers its exit code (-1: it did not end in time).
    static int SecondStart(const QStringList& arguments)
    {
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(ProgramPath(), arguments);
        if (!TestEnv::WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // The caught-links window answered with OK after a look at its rows ("+" marked, "-" not), then the
    // first link's add-download window with `firstButton`, then YES: the rest as the first.
    QList<TModalStep> Steps(QStringList& rows, const QString& firstButton, const QString& screenshot = {})
    {
        return {{"CatchURLsForm", "OkSpeedButton",
                 [&rows, screenshot](QWidget* window) {
                     auto* list = window->findChild<QTreeWidget*>("ListView");
                     for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                         rows << (list->topLevelItem(i)->checkState(0) == Qt::Checked ? "+" : "-") +
                                     list->topLevelItem(i)->text(1).section('/', -1);
                     if (!screenshot.isEmpty())
                         window->grab().save(ScreenshotPath(screenshot));
                 }},
                {"FileInfoForm", firstButton},
                {"MessageForm", "BitBtn1"}};
    }

    Peers::TNginx Nginx;
};

} // namespace

// The links reach the running program, its caught-links window offers them, and after Start on the first
// link's window and YES every file arrives byte for byte as the server has it.
TEST_F(LinkListSecondStartTest, APageHandedToASecondStartIsDownloadedWhole)
{
    // Sizes all differ, so that no file can stand in for another; the larger ones run in sections.
    const QList<qint64> sizes = {1, 700, 16384, 20001, 65539, 250000, 1 << 20, (3 << 20) + 17};
    QStringList names;
    for (int i = 0; i < sizes.size(); ++i) {
        names << QString("file%1.zip").arg(i);
        ASSERT_TRUE(Peers::WritePayloadFile(Nginx.Root + "/" + names.last(), sizes[i]));
    }
    names << "notes.txt"; // not marked by the filter: offered, not added
    ASSERT_TRUE(TestEnv::WriteFile(Nginx.Root + "/notes.txt", "notes"));
    ASSERT_TRUE(WritePage(names));
    StartProgram(false);
    QStringList met, rows;
    // The second start takes a moment to come up: the first window is waited for up to 60 s.
    FollowModals(Steps(rows, "StartSpeedButton", "CatchURLsFormFromSecondStart"), &met, 12000);

    EXPECT_EQ(SecondStart({"-addurls"}), 0);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return met.size() == 3; }, 60000)) << met.join(' ').toStdString();
    EXPECT_EQ(met, (QStringList{"CatchURLsForm", "FileInfoForm", "MessageForm"}));
    QStringList expectedRows;
    for (int i = 0; i < sizes.size(); ++i)
        expectedRows << "+" + names[i];
    expectedRows << "-notes.txt";
    EXPECT_EQ(rows, expectedRows);
    EXPECT_FALSE(QFile::exists(URLsListPath())) << "read and removed";

    TDownloadFileList& list = *Form->DownloadList();
    ASSERT_EQ(list.Count(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(list.At(i)->URL, Nginx.Url(names[i]));
        EXPECT_EQ(list.At(i)->Referer, Nginx.Url("page.htm"));
    }
    const bool allComplete = TestEnv::WaitUntil(
        [&] {
            for (int i = 0; i < list.Count(); ++i)
                if (list.At(i)->State != dsComplete || !QFile::exists(list.At(i)->TargetPath))
                    return false;
            return true;
        },
        120000);
    ASSERT_TRUE(allComplete);
    for (int i = 0; i < sizes.size(); ++i) {
        const TDownloadFileData* record = Form->DownloadList()->FindByURL(Nginx.Url(names[i]), QString());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->TargetPath, Home.path() + "/down/" + names[i]);
        EXPECT_TRUE(TestEnv::ReadFile(record->TargetPath) == TestEnv::ReadFile(Nginx.Root + "/" + names[i]))
            << names[i].toStdString();
    }
}

// Thousands of links from one second start go in as one batch after Later and YES: every one, in the
// page's order, held back, and shown in the list view.
TEST_F(LinkListSecondStartTest, ThousandsOfLinksFromASecondStartGoInWhole)
{
    constexpr int links = 3000;
    QStringList names;
    for (int i = 0; i < links; ++i)
        names << QString("part%1.zip").arg(i);
    ASSERT_TRUE(WritePage(names));
    StartProgram(false);
    QStringList met, rows;
    FollowModals(Steps(rows, "LaterSpeedButton"), &met, 12000);

    EXPECT_EQ(SecondStart({"-addurls"}), 0);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return met.size() == 3; }, 60000)) << met.join(' ').toStdString();
    EXPECT_EQ(met, (QStringList{"CatchURLsForm", "FileInfoForm", "MessageForm"}));
    EXPECT_EQ(rows.size(), links);
    EXPECT_EQ(rows.count(QString("+part17.zip")), 1);

    ASSERT_TRUE(TestEnv::WaitUntil([&] { return Form->DownloadList()->Count() == links; }, 60000))
        << Form->DownloadList()->Count();
    const QStringList urls = URLs();
    for (int i = 0; i < links; ++i)
        ASSERT_EQ(urls[i], Nginx.Url(names[i])) << i;
    for (const auto& record : Form->DownloadList()->Records())
        ASSERT_EQ(record->State, dsPaused) << record->URL.toStdString();
    EXPECT_EQ(Form->ListViewModel()->rowCount(), links);
}

// With no program running, an add-in starts it with "-addurls": the page is offered as soon as the window
// runs.
TEST_F(LinkListSecondStartTest, AFirstStartWithTheSwitchOffersThePage)
{
    ASSERT_TRUE(WritePage({"a.zip", "b.zip", "c.txt"}));
    QStringList met, rows;
    FollowModals(Steps(rows, "LaterSpeedButton"), &met, 12000);
    StartProgram(false, {"-addurls"});

    ASSERT_TRUE(TestEnv::WaitUntil([&] { return met.size() == 3; }, 20000)) << met.join(' ').toStdString();
    EXPECT_EQ(met, (QStringList{"CatchURLsForm", "FileInfoForm", "MessageForm"}));
    EXPECT_EQ(rows, (QStringList{"+a.zip", "+b.zip", "-c.txt"}));
    EXPECT_EQ(URLs(), (QStringList{Nginx.Url("a.zip"), Nginx.Url("b.zip")}));
    EXPECT_FALSE(QFile::exists(URLsListPath()));
}
