/*
 * Drives TRegistry against real hive files in the test's config folder, where values written by
 * one object are read back by the same object, by another one or while another process writes. The
 * fixture deletes both hives before each of its tests. For two processes at once, StartChild runs
 * this executable again with one of the RegistryChild tests, and BecomeChild points that run at
 * the parent's hives; in an ordinary run those tests skip themselves. HandOffValue and
 * IsWholeHandOffValue belong together: the writer builds a value that describes itself, and the
 * reader checks it without knowing the round.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Registry.h"
#include "support/TestEnv.h"

namespace {

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The owner's, the group's and the others' bits of a file's permissions.
QFileDevice::Permissions ModeOf(const QString& path)
{
    // The mask leaves out Qt's bits for the current user (0x0700), which repeat the rights of
    // whoever runs the test and would break a comparison with OwnerOnly.
    return QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077);
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Values live in these files and not in the objects, so removing both is enough to start
        // empty.
        QFile::remove(TRegistry::HiveFileName(TRootKey::HKEY_CURRENT_USER));
        QFile::remove(TRegistry::HiveFileName(TRootKey::HKEY_LOCAL_MACHINE));
    }
};

// The hand-off value a child process writes: its length is written into it, so a reader can tell a
// whole value from a mixture of two writes.
QString HandOffValue(int round)
{
    // Length and letter both change with the round, so two neighbouring values never look alike:
    // round 0 gives 200 times 'a', round 1 gives 237 times 'b'.
    const QString body = QString(200 + (round * 37) % 3000, QChar('a' + round % 26));
    return QString("http://127.0.0.1/%1/").arg(body.size()) + body;
}

// Splitting at the slashes gives five parts: "http:", an empty one, the host, the length and the
// body. The body must have the stated length and consist of its first letter throughout, so a cut
// value fails on the length and a mixed one on the letters.
bool IsWholeHandOffValue(const QString& value)
{
    const QStringList parts = value.split('/');
    return parts.size() == 5 && parts[4].size() == parts[3].toInt() &&
           parts[4] == QString(parts[4].size(), parts[4].front());
}

// Runs this test executable again as a child that runs only `test`, on the same hives.
QProcess* StartChild(const QString& test)
{
    // The caller owns the process object; both callers put it into a unique_ptr at once.
    auto* child = new QProcess;
    // The parent's config folder travels in the variable, because the child has to work on the
    // same hives and not on those of a home of its own. Forwarded channels let the child's failure
    // messages show up in the parent's output.
    TestEnv::StartSelf(
        *child, "RegistryChild." + test,
        {{"KV_REGISTRY_CHILD", QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)}},
        QProcess::ForwardedChannels);
    return child;
}

// The child side: only under KV_REGISTRY_CHILD, pointed at the parent's hives.
bool BecomeChild()
{
    const QString config = qEnvironmentVariable("KV_REGISTRY_CHILD");
    if (config.isEmpty())
        return false;
    // Must come before the first TRegistry of the child, since the hive's place follows from this
    // variable.
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    return true;
}

} // namespace

TEST_F(RegistryTest, StringsRoundTripWithNamesAndPathsIgnoringCase)
{
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey("\\Software\\3RK\\Kelvane", true));
    EXPECT_TRUE(writer.WriteString("AddingURL", "http://127.0.0.1/a b"));
    EXPECT_TRUE(writer.WriteString("Empty", ""));
    // This is the same name in other letters, so it replaces the first value instead of adding a
    // third one.
    EXPECT_TRUE(writer.WriteString("addingurl", "http://127.0.0.1/c"));
    writer.CloseKey();

    TRegistry reader;
    ASSERT_TRUE(reader.OpenKey("\\software\\3rk\\KELVANE", false));
    bool ok = false;
    EXPECT_EQ(reader.ReadString("ADDINGURL", &ok), "http://127.0.0.1/c");
    EXPECT_TRUE(ok);
    EXPECT_EQ(reader.GetValueNames(), QStringList({"AddingURL", "Empty"})); // first spelling kept
    EXPECT_TRUE(reader.ValueExists("empty"));
    // A missing value reads as empty and still counts as a good read; ValueExists is what tells it
    // from a stored empty string.
    EXPECT_EQ(reader.ReadString("Missing", &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(reader.ValueExists("Missing"));
}

TEST_F(RegistryTest, KeysAreCreatedWithParentsAndOpenedRelatively)
{
    TRegistry registry;
    // Without the create flag a missing key is not made, and the call answers false.
    EXPECT_FALSE(registry.OpenKey("\\Software\\3rk", false));
    ASSERT_TRUE(registry.OpenKey("\\Software\\3rk\\Kelvane", true));
    EXPECT_TRUE(registry.KeyExists("\\Software"));
    EXPECT_TRUE(registry.KeyExists("\\SOFTWARE\\3RK"));
    ASSERT_TRUE(registry.OpenKey("Plugins", true)); // relative to the open key
    // The path is given from the root of the hive but without the leading backslash.
    EXPECT_EQ(registry.CurrentPath(), "Software\\3rk\\Kelvane\\Plugins");
    ASSERT_TRUE(registry.OpenKey("\\Software\\3rk", false));
    EXPECT_EQ(registry.GetKeyNames(), QStringList({"Kelvane"}));
    // Deleting a key takes its subkeys along, here Plugins, but leaves the parent; a second delete
    // finds nothing and answers false.
    EXPECT_TRUE(registry.DeleteKey("\\Software\\3rk\\kelvane"));
    EXPECT_FALSE(registry.KeyExists("\\Software\\3rk\\Kelvane\\Plugins"));
    EXPECT_TRUE(registry.KeyExists("\\Software\\3rk"));
    EXPECT_FALSE(registry.DeleteKey("\\Software\\3rk\\Kelvane"));
}

TEST_F(RegistryTest, DeleteValueAnswersWhetherItExisted)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\3rk\\Kelvane", true));
    registry.WriteString("Name", "x");
    EXPECT_TRUE(registry.DeleteValue("NAME"));
    EXPECT_FALSE(registry.DeleteValue("Name"));
    EXPECT_FALSE(registry.ValueExists("Name"));
}

// A batch lands in one replace of the hive: existing names keep their spelling and other values stay.
TEST_F(RegistryTest, WriteStringsSetsManyValuesAtOnce)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\3rk\\Kelvane", true));
    registry.WriteString("MaxNumberSections", "5");
    registry.WriteString("Other", "kept");
    // Names are matched without regard to case, within the batch too: MAXNUMBERSECTIONS changes
    // the existing value, and new overwrites the New just before it, which leaves 2 under the
    // first spelling.
    ASSERT_TRUE(
        registry.WriteStrings({{"MAXNUMBERSECTIONS", "8"}, {"New", "1"}, {"new", "2"}, {"Empty", ""}}));
    EXPECT_EQ(registry.ReadString("MaxNumberSections"), "8");
    EXPECT_EQ(registry.ReadString("NEW"), "2");
    EXPECT_EQ(registry.ReadString("Other"), "kept");
    EXPECT_TRUE(registry.ValueExists("Empty"));
    QStringList names = registry.GetValueNames();
    // Sorted first, so the test does not depend on the order in which a batch adds its names.
    names.sort();
    EXPECT_EQ(names, QStringList({"Empty", "MaxNumberSections", "New", "Other"}));
}

// Writing a value as it stands leaves the hive file as it is (no replace, no sync); a change replaces it.
TEST_F(RegistryTest, AnUnchangedValueIsNotWrittenAgain)
{
    TRegistry user;
    ASSERT_TRUE(user.OpenKey("\\Software\\3rk\\Kelvane", true));
    ASSERT_TRUE(user.WriteString("Same", "value"));
    const QString hive = TRegistry::HiveFileName(TRootKey::HKEY_CURRENT_USER);
    // A hive that is replaced by a new file gets another inode number, while one left alone keeps
    // it, so the number shows whether a write took place. Zero stands for a failed stat, which is
    // why the first number is checked against it.
    const auto inode = [&hive] {
        struct stat info {};
        return ::stat(QFile::encodeName(hive).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));
    EXPECT_TRUE(user.WriteString("Same", "value"));
    EXPECT_TRUE(user.WriteStrings({{"Same", "value"}}));
    EXPECT_EQ(inode(), first);
    EXPECT_TRUE(user.WriteString("Same", "other"));
    EXPECT_NE(inode(), first);
    EXPECT_EQ(user.ReadString("Same"), "other");
}

TEST_F(RegistryTest, ValueOfAnotherTypeIsAReadError)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\3rk\\Kelvane", true));
    ASSERT_TRUE(registry.WriteInteger("Count", 7));
    bool ok = true;
    // Unlike a missing value, one of another type clears ok, though the text returned is empty in
    // both cases.
    EXPECT_EQ(registry.ReadString("Count", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(registry.GetDataType("Count"), TRegDataType::rdInteger);
    EXPECT_EQ(registry.ReadInteger("Count", &ok), 7);
    EXPECT_TRUE(ok);
}

TEST_F(RegistryTest, HivesAreSeparateOwnerOnlyFilesUnderTheConfigFolder)
{
    TRegistry user;
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(user.OpenKey("\\Software\\3rk\\Kelvane", true));
    ASSERT_TRUE(machine.OpenKey("\\Software\\3rk\\Kelvane", true));
    user.WriteString("Where", "user");
    machine.WriteString("Where", "machine");
    // Both objects use the same path and name, so a shared file would make the second write show
    // up here.
    EXPECT_EQ(user.ReadString("Where"), "user");
    EXPECT_EQ(machine.ReadString("Where"), "machine");

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/3RK";
    // Makes sure that the folder checked is the one in the test's environment.
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME") + "/3RK", folder);
    for (TRootKey root : {TRootKey::HKEY_CURRENT_USER, TRootKey::HKEY_LOCAL_MACHINE}) {
        const QFileInfo hive(TRegistry::HiveFileName(root));
        EXPECT_EQ(hive.absolutePath(), folder);
        EXPECT_EQ(ModeOf(hive.filePath()), OwnerOnly) << hive.filePath().toStdString();
    }
    // A folder also needs the execute bit, or its owner could not enter it.
    EXPECT_EQ(ModeOf(folder), OwnerOnly | QFileDevice::ExeOwner);
}

TEST_F(RegistryTest, DamagedHiveIsAReadErrorAndKeptAsideOnTheNextWrite)
{
    const QString hive = TRegistry::HiveFileName(TRootKey::HKEY_CURRENT_USER);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\3rk\\Kelvane", true));
    // The key was opened while the hive was still good; the text written now is JSON that breaks
    // off in the middle.
    ASSERT_TRUE(TestEnv::WriteFile(hive, "{\"Keys\": {\"Software"));
    bool ok = true;
    EXPECT_EQ(registry.ReadString("Name", &ok), "");
    EXPECT_FALSE(ok);

    // The write succeeds with a fresh hive, and the unreadable text is kept unchanged beside it
    // under the added ending .damaged.
    EXPECT_TRUE(registry.WriteString("Name", "new"));
    EXPECT_EQ(registry.ReadString("Name", &ok), "new");
    EXPECT_TRUE(ok);
    EXPECT_EQ(TestEnv::ReadFile(hive + ".damaged"), "{\"Keys\": {\"Software");
}

// A second process rewrites the hand-off value over and over while this one reads it: every read sees
// a whole file and a whole value.
TEST_F(RegistryTest, ReaderNeverSeesATornFileWhileAnotherProcessWrites)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\3rk\\Kelvane", true));
    for (int i = 0; i < 200; ++i) // a larger file takes longer to write
        registry.WriteString(QString("Filler%1").arg(i), QString(100, 'f'));
    std::unique_ptr<QProcess> child(StartChild("WriteHandOffValues"));
    ASSERT_TRUE(child->waitForStarted());

    int reads = 0, seen = 0;
    // Reads for as long as the child writes, so that many reads fall between or into its
    // replacements of the file.
    while (child->state() != QProcess::NotRunning) {
        bool ok = false;
        const QString value = registry.ReadString("AddingURL", &ok);
        ASSERT_TRUE(ok) << "torn hive after " << reads << " reads";
        // An empty value is allowed because the first reads can come before the child's first
        // write.
        ASSERT_TRUE(value.isEmpty() || IsWholeHandOffValue(value)) << value.left(60).toStdString();
        seen += value.isEmpty() ? 0 : 1;
        ++reads;
        // A wait of no length lets QProcess notice the child's end; no event loop runs here, so
        // without it state() would stay at running and the loop would not finish.
        child->waitForFinished(0);
    }
    child->waitForFinished();
    EXPECT_EQ(child->exitCode(), 0);
    // At least one read must have met a value, or the loop would have proved nothing about whole
    // values.
    EXPECT_GT(seen, 0);
    // The child counts its rounds from 0 to 299, so the last one must be what remains.
    EXPECT_EQ(registry.ReadString("AddingURL"), HandOffValue(299));
}

// Two processes writing different names at the same time lose none of each other's values.
TEST_F(RegistryTest, ConcurrentWritersLoseNoValue)
{
    std::unique_ptr<QProcess> child(StartChild("WriteManyNames"));
    ASSERT_TRUE(child->waitForStarted());
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\3rk\\Kelvane", true));
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(registry.WriteString(QString("Parent%1").arg(i), "p"));
    ASSERT_TRUE(child->waitForFinished(30000));
    ASSERT_EQ(child->exitCode(), 0);
    const QStringList names = registry.GetValueNames();
    // A writer that put back an older copy of the hive would wipe out names of the other side, and
    // one of the two counts would fall short of 150.
    EXPECT_EQ(names.filter("Parent").size(), 150);
    EXPECT_EQ(names.filter("Child").size(), 150);
}

TEST(RegistryChild, WriteHandOffValues)
{
    if (!BecomeChild())
        GTEST_SKIP() << "runs only as the child of the registry tests";
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\3rk\\Kelvane", true));
    // Each round changes the value, so no write is skipped as unchanged and the hive is replaced
    // every time.
    for (int round = 0; round < 300; ++round)
        ASSERT_TRUE(registry.WriteString("AddingURL", HandOffValue(round)));
}

TEST(RegistryChild, WriteManyNames)
{
    if (!BecomeChild())
        GTEST_SKIP() << "runs only as the child of the registry tests";
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\3rk\\Kelvane", true));
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(registry.WriteString(QString("Child%1").arg(i), "c"));
}
