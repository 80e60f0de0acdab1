// Adding and removing a section of a download that runs from a real nginx, through the main window's
// actions on the shown download; the file still arrives byte-equal.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include "NginxDownloadFixture.h"
#include "core/ProgrammOptions.h"
#include "engine/sections/DownloadFile.h"
#include "mainwindow/listview/LogPanel.h"
#include <QTabBar>

namespace {

class TSectionActionsTest : public TNginxDownloadFixture {
protected:
    // Answers 0 for a missing record, a record without an engine and an engine of another type, so
    // it can be polled at any stage of the download.
    static int Workers(const TDownloadFileData* record)
    {
        const auto* engine = record ? dynamic_cast<const TDownloadFile*>(record->Engine.get()) : nullptr;
        return engine ? engine->RunningWorkerCount() : 0;
    }
};

TEST_F(TSectionActionsTest, ASectionIsAddedAndRemovedWhileTheDownloadRunsAndTheFileArrivesWhole)
{
    // Slow per connection, so that the download is still running after both commands.
    ASSERT_TRUE(StartNginx("limit_rate 128k;"));
    // 4 MB at 128 KB a second take about 32 seconds on one connection and 16 on two, which leaves
    // time for both commands.
    QByteArray payload(4 << 20, Qt::Uninitialized);
    // The fixed seed repeats the same bytes in each run, and random content shows up a section
    // written to the wrong place. The range is filled in 32-bit words, hence a quarter of the
    // size.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(payload.data()), payload.size() / 4);
    ASSERT_TRUE(TestEnv::WriteFile(Nginx.Root + "/big.bin", payload));

    Start();
    Form->Options()->SpeedMode = 0;
    Form->Options()->MaxNumberSections = 2;
    TDownloadFileData* record =
        AddLink("big.bin", [](TAddDownloadParameters& parameters) { parameters.MaxSections = 2; });
    ASSERT_NE(record, nullptr);
    const int id = record->ID;
    Form->Log()->ShowLog(id);
    Action("StartAction")->trigger();

    // Looked up by ID at each use, so that no pointer to the record is relied on across the waits.
    const auto shown = [&] { return List().FindByID(id); };
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(WaitFor([&] { return shown() && shown()->CanAddSection(); }))
        << "two sections receiving " << t.elapsed() << " " << int(shown()->State) << " " << Workers(shown())
        << " " << int(shown()->SubState) << " " << shown()->GetMaxSections(true) << " "
        << int(shown()->ResumeMode);
    ASSERT_TRUE(Action("AddNewSectionAction")->isEnabled());
    Action("AddNewSectionAction")->trigger();
    EXPECT_EQ(shown()->MaxSections, 3);
    ASSERT_TRUE(WaitFor([&] { return Workers(shown()) == 3; })) << "the third section opened";

    ASSERT_TRUE(WaitFor([&] { return shown()->CanRemoveSection(); }));
    QAction* remove = Action("RemoveSectionAction");
    ASSERT_TRUE(remove->isEnabled());
    // The number in the label follows the log panel's tabs: their count less one.
    EXPECT_EQ(remove->text(), "Remove a section #" + QString::number(Form->Log()->Tabs()->count() - 1));
    remove->trigger();
    EXPECT_EQ(shown()->MaxSections, 2);
    // The download may finish before the worker count is seen to drop, so completion ends the wait
    // too.
    ASSERT_TRUE(WaitFor([&] { return Workers(shown()) == 2 || shown()->State == dsComplete; }));

    // Completion moves the part file to its name after the last section is done.
    const QString target = FilesFolder() + "big.bin";
    // Both conditions are needed, as the target must exist and the part file be gone. The long
    // limit allows for the slow connections.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(target) && !QFile::exists(target + ".KVF"); }, 120000));
    EXPECT_EQ(shown()->State, dsComplete);
    const QByteArray arrived = TestEnv::ReadFile(shown()->TargetPath);
    EXPECT_EQ(arrived.size(), payload.size());
    EXPECT_TRUE(arrived == payload) << "byte-equal";
    EXPECT_GE(Nginx.AccessLog().count("big.bin"), 3) << "three connections served the file";
}

} // namespace
