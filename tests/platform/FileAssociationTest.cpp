// Claiming a file type on the desktop through xdg-mime, in the test's own home: our entry is written and
// made the default only where no program has the type.
#include "platform/FileAssociation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/MimeDefaults.h"
#include "support/TestEnv.h"

namespace {

class FileAssociationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
        Mime = std::make_unique<TMimeDefaultsScope>(Home.path());
        // A program path with a blank and characters the Exec key reserves.
        Claim = {"video/x-flv",
                 "kelvane-playflv.desktop",
                 "Kelvane FLV player",
                 Home.path() + "/my programs/kel$vane",
                 {"-playflv"}};
    }
    void TearDown() override { Mime.reset(); }

    // Runs the check to its answer; -1 when none came.
    int Check()
    {
        TFileTypeOwnerCheck check(Claim);
        int answer = -1;
        check.Start([&answer](bool ownedByOther) { answer = ownedByOther ? 1 : 0; });
        TestEnv::WaitUntil([&] { return answer >= 0; }, 10000);
        EXPECT_TRUE(answer < 0 || check.Finished());
        return answer;
    }
    QString EntryPath() const { return FileTypeEntryPath(Claim.EntryName); }

    QTemporaryDir Home;
    std::unique_ptr<TMimeDefaultsScope> Mime;
    TFileTypeClaim Claim;
};

} // namespace

TEST_F(FileAssociationTest, WithoutAnOwnerOurEntryIsWrittenAndBecomesTheDefault)
{
    ASSERT_EQ(TMimeDefaultsScope::Default("video/x-flv"), "");
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(EntryPath(), Home.path() + "/data/applications/kelvane-playflv.desktop");
    const QString entry = QString::fromUtf8(TestEnv::ReadFile(EntryPath()));
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=video/x-flv;\n")) << entry.toStdString();
    // Quoted as a string value holding a quoted argument: '$' escaped, then every backslash doubled.
    EXPECT_TRUE(entry.contains("\nExec=\"" + Home.path() + "/my programs/kel\\\\$vane\" -playflv %f\n"))
        << entry.toStdString();
    EXPECT_EQ(TMimeDefaultsScope::Default("video/x-flv"), "kelvane-playflv.desktop");
    // Asked again, the type is ours: nobody else owns it, and the entry is kept up to date.
    Claim.Program = Home.path() + "/moved/kelvane";
    EXPECT_EQ(Check(), 0);
    EXPECT_TRUE(
        TestEnv::ReadFile(EntryPath()).contains("\nExec=" + Home.path().toUtf8() + "/moved/kelvane "));
}

TEST_F(FileAssociationTest, AnotherProgramsDefaultIsLeftAloneAndReported)
{
    ASSERT_TRUE(TMimeDefaultsScope::SetOtherDefault("other.desktop", "video/x-flv"));
    ASSERT_EQ(TMimeDefaultsScope::Default("video/x-flv"), "other.desktop");
    EXPECT_EQ(Check(), 1);
    EXPECT_FALSE(QFile::exists(EntryPath()));
    EXPECT_EQ(TMimeDefaultsScope::Default("video/x-flv"), "other.desktop");
}

TEST_F(FileAssociationTest, WithoutXdgMimeNobodyOwnsTheTypeAndNothingIsWritten)
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (Home.path() + "/empty-bin").toUtf8());
    const int answer = Check();
    qputenv("PATH", path);
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(QFile::exists(EntryPath()));
}

TEST_F(FileAssociationTest, AnAskerThatGoesAwayMidwayHearsNothing)
{
    bool answered = false;
    {
        TFileTypeOwnerCheck check(Claim);
        check.Start([&answered](bool) { answered = true; });
    }
    TestEnv::Spin(200);
    EXPECT_FALSE(answered);
}
