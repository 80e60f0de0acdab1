#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PrivateFolder.h"

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// A folder is taken for our own files only when nobody else can reach into it, and a folder found
// otherwise keeps its mode: it may be shared, like the system temp folder.
TEST(PrivateFolderTest, TakesOnlyAnOwnerOnlyFolderAndNeverChangesAMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    ASSERT_TRUE(QDir().mkdir(base + "/open"));
    ::chmod(QFile::encodeName(base + "/open").constData(), 01777);
    ASSERT_TRUE(QDir().mkdir(base + "/own"));
    ::chmod(QFile::encodeName(base + "/own").constData(), 0700);
    ASSERT_TRUE(QFile::link(base + "/own", base + "/link"));
    ASSERT_TRUE(QDir().mkdir(base + "/foreign"));
    ::chmod(QFile::encodeName(base + "/foreign").constData(), 0700);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(base + "/foreign").constData(), 65534, 65534), 0);
    }

    struct TCase {
        const char* Name;
        bool Taken;
        mode_t Mode; // afterwards (a link's own mode is 0777)
    } cases[] = {
        {"new/deeper", true, 0700}, {"own", true, 0700},      {"open", false, 01777},
        {"link", false, 0777},      {"foreign", !root, 0700},
    };
    for (const TCase& c : cases) {
        const QString path = base + "/" + c.Name;
        EXPECT_EQ(OwnPrivateFolder(path), c.Taken ? path + "/" : QString()) << c.Name;
        EXPECT_EQ(ModeOf(path), c.Mode) << c.Name;
    }
    EXPECT_EQ(ModeOf(base + "/own"), 0700u) << "the link's target is left alone";
}

// Without a main window the program's own files go into its owner-only folder in the temp folder, which
// itself keeps its mode.
TEST(PrivateFolderTest, TempFolderOfTheProgramIsItsOwnAndTheSystemsIsUntouched)
{
    const mode_t before = ModeOf(QDir::tempPath());
    const QString folder = PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + "/kelvane-"));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(QDir::tempPath()), before);
}
