// The main window learns at start whether another player owns ".flv" files, and takes them when nobody
// does; a portable program leaves the desktop alone.
#include <QDir>
#include <QFile>

#include "MainFormHarness.h"
#include "platform/FileAssociation.h"
#include "support/MimeDefaults.h"

namespace {

// Starts the real main window under private MIME defaults and checks who owns "video/x-flv"
// afterwards. StartAndWaitForTheAnswer waits until FlvTypeCheck has finished, and the tests then
// compare FlvOwnedByOtherPlayer, the default entry and the program's own desktop file. Another
// player's default has to be set before the start; the portable test sets its mode before the
// start too and expects no check object.
class MainFFlvTypeTest : public TMainFormHarness {
protected:
    void SetUp() override
    {
        TMainFormHarness::SetUp();
        Mime = std::make_unique<TMimeDefaultsScope>(Home.path());
    }
    void TearDown() override
    {
        TMainFormHarness::TearDown();
        Mime.reset();
        PortableMode = false;
        IniFileName.clear();
        PortableRoot.clear();
    }
    // Starts the window and waits for the desktop's answer.
    void StartAndWaitForTheAnswer()
    {
        Start();
        // A portable start makes no check, so the pointer is tested before the wait uses it.
        ASSERT_TRUE(Form->FlvTypeCheck);
        ASSERT_TRUE(TestEnv::WaitUntil([this] { return Form->FlvTypeCheck->Finished(); }, 10000));
    }
    static QString OurEntry() { return FileTypeEntryPath("kelvane-playflv.desktop"); }

    std::unique_ptr<TMimeDefaultsScope> Mime;
};

} // namespace

TEST_F(MainFFlvTypeTest, WithoutAnOwnerTheProgramTakesFlvFiles)
{
    StartAndWaitForTheAnswer();
    EXPECT_FALSE(Form->FlvOwnedByOtherPlayer);
    EXPECT_EQ(TMimeDefaultsScope::Default("video/x-flv"), "kelvane-playflv.desktop");
    const QByteArray entry = TestEnv::ReadFile(OurEntry());
    // The entry has to take the opened file as %f and name this executable, or the desktop could
    // not open a video with it.
    EXPECT_TRUE(entry.contains(" -playflv %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QCoreApplication::applicationFilePath().toUtf8())) << entry.toStdString();
}

TEST_F(MainFFlvTypeTest, AnotherPlayersFlvFilesStayItsOwn)
{
    ASSERT_TRUE(TMimeDefaultsScope::SetOtherDefault("other.desktop", "video/x-flv"));
    StartAndWaitForTheAnswer();
    EXPECT_TRUE(Form->FlvOwnedByOtherPlayer);
    EXPECT_FALSE(QFile::exists(OurEntry()));
    EXPECT_EQ(TMimeDefaultsScope::Default("video/x-flv"), "other.desktop");
}

TEST_F(MainFFlvTypeTest, APortableProgramAsksNothing)
{
    ProgramFolder = Home.path() + "/program/";
    QDir().mkpath(ProgramFolder);
    const QString built = qEnvironmentVariable("KV_BINARY_DIR") + "/";
    for (const char* file : {"kelvane.dat", "nodelist.xml", "typeconn.cfg"})
        ASSERT_TRUE(QFile::copy(built + file, ProgramFolder + file));
    PortableMode = true;
    IniFileName = ProgramFolder + "kelvane.ini";
    PortableRoot = Home.path();
    Start();
    EXPECT_FALSE(Form->FlvTypeCheck);
    // Gives a late answer time to arrive, so the checks below do not pass just because they ran
    // too early.
    TestEnv::Spin(300);
    EXPECT_FALSE(Form->FlvOwnedByOtherPlayer);
    EXPECT_FALSE(QFile::exists(OurEntry()));
    EXPECT_EQ(TMimeDefaultsScope::Default("video/x-flv"), "");
}
