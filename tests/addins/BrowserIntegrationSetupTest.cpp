// The integration set-up installs and removes the add-ins' registrations and plug-in copies, with the
// modules built beside the program.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

#include "AddinFixture.h"
#include "addins/common/AddinClasses.h"
#include "core/BrowserIntegrationSetup.h"
#include "core/ExtFunc.h"
#include "core/OperaIntegration.h"
#include "core/ProgrammOptions.h"
#include "platform/Registry.h"

using namespace AddinTest;

namespace {

// The set-up functions are run with the switch on and then off, and the tests look at what this
// leaves in the registry, the browsers' folders and the options object. The path fields in the
// options serve as the set-up's memory: lists separated by bars that name the installed files,
// which a removal works through and shortens. A file that cannot be deleted must therefore stay
// listed. AddinFolder tells the set-up where the modules are and is shared by the whole process,
// so it is set before each test and cleared afterwards.
class BrowserIntegrationSetupTest : public ::testing::Test {
protected:
    void SetUp() override { AddinFolder = qEnvironmentVariable("KV_BINARY_DIR"); }
    void TearDown() override
    {
        AddinFolder.clear();
        // Puts the shared services back to their defaults, so nothing a test replaced reaches the
        // next one.
        BrowserSetupServices() = {};
    }

    // A browser the user ran once: its user folder exists (the Chromium family's in the configuration
    // folder, Firefox's in the home folder).
    static QString UserFolder(const QString& relative)
    {
        const QString folder =
            relative.startsWith(".mozilla")
                ? QDir::homePath() + "/" + relative
                : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" + relative;
        QDir().mkpath(folder);
        return folder;
    }
    static QJsonObject Manifest(const QString& path)
    {
        return QJsonDocument::fromJson(TestEnv::ReadFile(path)).object();
    }
    // Lines of a text file.
    static QStringList Lines(const QString& path)
    {
        // Empty lines are kept, so positions in the list match the file. Bytes that are not UTF-8
        // are lost in this conversion, so such lines have to be checked in the raw file.
        return QString::fromUtf8(TestEnv::ReadFile(path)).split('\n');
    }
    // Counts lines, not occurrences: a line that holds the text twice counts once.
    static int Count(const QStringList& lines, const QString& part)
    {
        return int(
            std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); }));
    }
    // A path that exists by the plug-in's name and cannot be deleted as a file.
    static void Undeletable(const QString& path)
    {
        // A plain file in the way would keep the folder from being made. The folder inside then
        // keeps the path from being removed even as an empty directory.
        QFile::remove(path);
        QDir().mkpath(path + "/held");
    }
};

// Only the part before the equals sign, so entries can be counted whatever command they run.
const QString LinkItem = QStringLiteral("Item, \"Закачать при помощи Kelvane\"");
const QString AllItem = QStringLiteral("Item, \"Закачать ВСЕ при помощи Kelvane\"");

} // namespace

TEST_F(BrowserIntegrationSetupTest, TheIEModulesRegisterAndUnregisterByTheirFullPath)
{
    ASSERT_TRUE(SetupIEModules(true));
    EXPECT_EQ(InprocServerPath(KVIEHLP::CLSID_KVIEHelper), ModulePath("KVIEHLP"));
    EXPECT_EQ(InprocServerPath(KVIE::CLSID_MoveURL), ModulePath("KVIE"));
    EXPECT_EQ(CLSIDFromProgID("KVIE.MoveURL"), KVIE::CLSID_MoveURL);
    // The helper's entry is looked for under the machine's root. The same object is asked again
    // after the removal.
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(machine.KeyExists(KVIEHLP::BHOKey + GuidText(KVIEHLP::CLSID_KVIEHelper)));

    ASSERT_TRUE(SetupIEModules(false));
    EXPECT_TRUE(InprocServerPath(KVIEHLP::CLSID_KVIEHelper).isEmpty());
    EXPECT_TRUE(InprocServerPath(KVIE::CLSID_MoveURL).isEmpty());
    EXPECT_FALSE(machine.KeyExists(KVIEHLP::BHOKey + GuidText(KVIEHLP::CLSID_KVIEHelper)));
    // With no modules in the folder, the set-up has to report failure.
    AddinFolder = QDir::tempPath() + "/no-modules";
    EXPECT_FALSE(SetupIEModules(true)) << "nothing to register";
}

TEST_F(BrowserIntegrationSetupTest, TheContextMenuEntriesPointIntoTheProgramFolder)
{
    EXPECT_FALSE(AddIEContextMenuEntries(false));
    ASSERT_TRUE(AddIEContextMenuEntries(true));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(QStringLiteral(
        "\\SOFTWARE\\Microsoft\\Internet Explorer\\MenuExt\\Закачать ВСЕ при помощи Kelvane")));
    // An empty name reads the key's default value, which is where Internet Explorer looks for a
    // menu entry's page.
    EXPECT_EQ(registry.ReadString(QString()), IncludeBackslash(AddinFolder) + "kvieall.htm");
    EXPECT_EQ(registry.ReadInteger("contexts"), 243);
}

TEST_F(BrowserIntegrationSetupTest, ACopyThatCannotBeDeletedKeepsItselfAndEveryLaterOneListed)
{
    const QString folder = QDir::homePath() + "/stuck/";
    QDir().mkpath(folder + "a");
    ASSERT_TRUE(QFile::copy(ModulePath("NPKV"), folder + "a/npkv.so"));
    Undeletable(folder + "b/npkv.so");
    TProgrammOptions options;
    // Three cases in a row: a can be deleted, b cannot, and c does not exist. Removal takes a off
    // the list and stops at b, so "a|b|c" becomes "b|c" and a later attempt can go on from there.
    options.NM_dllsPath = folder + "a/npkv.so|" + folder + "b/npkv.so|" + folder + "c/npkv.so";
    EXPECT_FALSE(SetupMozillaPlugins(options, false, false));
    EXPECT_FALSE(QFile::exists(folder + "a/npkv.so"));
    EXPECT_EQ(options.NM_dllsPath, folder + "b/npkv.so|" + folder + "c/npkv.so");
}

TEST_F(BrowserIntegrationSetupTest, OperaGetsThePluginItsMenuItemsAndTheDownloadTypesAndGivesThemBack)
{
    // The space in the folder's name is deliberate: the recorded command line has to be split
    // correctly in spite of it.
    const QString opera = QDir::homePath() + "/Opera Browser/";
    // Lines of an older browser in its own 8-bit encoding, not UTF-8: they go back as they were.
    const QByteArray latin1Item = "Item, \"Gr\xfc\xdf\"", latin1Folder = "Download Directory=C:\\M\xfcll";
    // Searches the raw bytes with a newline on both sides, so a line that was converted, joined or
    // cut would not be found.
    const auto keepsOldLines = [&] {
        EXPECT_TRUE(TestEnv::ReadFile(opera + "ui/standard_menu.ini").contains("\n" + latin1Item + "\n"));
        EXPECT_TRUE(TestEnv::ReadFile(opera + "profile/opera6.ini").contains("\n" + latin1Folder + "\n"));
    };
    QDir().mkpath(opera + "ui");
    QDir().mkpath(opera + "profile");
    ASSERT_TRUE(TestEnv::WriteFile(opera + "opera", "#!"));
    // The submenu line in the link menu and item 50995 in the document menu mark where new entries
    // go; the image menu has neither mark.
    const QByteArray menuFile = "[Link Popup Menu]\nItem, 1\nSubmenu, 22235, x\nItem, 2\n\n"
                                "[Image Popup Menu]\nItem, 3\n" +
                                latin1Item + "\n\n[Document Popup Menu]\nItem, 50995\nItem, 4\n";
    // The second section's name begins like the first one's, and its video/mpeg line must not be
    // taken for a file type to claim.
    const QByteArray settingsFile =
        "[User Prefs]\nA=1\n" + latin1Folder +
        "\n[File Types]\nvideo/x-ms-wmv=4,,,,wmv,\n[File Types Extension]\nvideo/mpeg=keep\n";
    ASSERT_TRUE(TestEnv::WriteFile(opera + "ui/standard_menu.ini", menuFile));
    ASSERT_TRUE(TestEnv::WriteFile(opera + "profile/opera6.ini", settingsFile));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Opera Software", true));
    // Only this value leads to a folder that exists. The other one points nowhere and must not
    // win.
    registry.WriteString("Last CommandLine v2", opera + "opera " + opera + "start.htm");
    registry.WriteString("Last CommandLine", QDir::homePath() + "/nowhere/opera");

    TProgrammOptions options;
    ASSERT_TRUE(SetupOperaPlugin(options, true, false));
    ASSERT_TRUE(SetupOperaPlugin(options, true, false)) << "a second set-up adds nothing twice";
    EXPECT_EQ(options.Opera_dllPath, opera + "Plugins/npkv.so");
    EXPECT_EQ(TestEnv::ReadFile(options.Opera_dllPath), TestEnv::ReadFile(ModulePath("NPKV")));
    QStringList menu = Lines(opera + "ui/standard_menu.ini");
    // One separator in each of the three menus, even after two set-ups.
    EXPECT_EQ(Count(menu, "--------------------9"), 3);
    EXPECT_EQ(Count(menu, AllItem), 3);
    ASSERT_EQ(Count(menu, LinkItem), 1);
    // The menu command starts the running executable, which in this test is the test program
    // itself.
    const QString self = QCoreApplication::applicationFilePath();
    EXPECT_TRUE(menu.contains(LinkItem + "=Execute program, \"" + self + "\",\"%l %u\""))
        << menu.join('\n').toStdString();
    EXPECT_EQ(menu.indexOf("--------------------9"), menu.indexOf("Submenu, 22235, x") + 1);
    // The document menu gets its separator directly after item 50995 and the entry one line
    // further, hence the 2. The search runs from the end because the other menus hold the same
    // entry.
    EXPECT_EQ(
        menu.lastIndexOf(QRegularExpression("^" + QRegularExpression::escape(AllItem) + ".*ALL %u %s\"$")),
        menu.indexOf(QRegularExpression("^Item, 50995$")) + 2);
    QStringList types = Lines(opera + "profile/opera6.ini");
    const QString claimed = ",Kelvane click monitoring plug-in,";
    // The old line "4,,,,wmv," is rewritten in place: the number becomes 6 and the plug-in's path
    // and name fill the empty fields.
    EXPECT_TRUE(types.contains("video/x-ms-wmv=6,," + options.Opera_dllPath + claimed +
                               "wmv,|Not Applicable (*.nope)"));
    // The equals sign keeps the video/x-ms-wmv line out of this count.
    EXPECT_EQ(Count(types, "video/x-ms-wm="), 1) << "each type has one line of its own";
    EXPECT_EQ(Count(types, claimed), 23);
    EXPECT_TRUE(types.contains("video/mpeg=keep")) << "the extension section stays";
    keepsOldLines();

    ASSERT_TRUE(SetupOperaPlugin(options, false, false));
    EXPECT_EQ(options.Opera_dllPath, "");
    EXPECT_FALSE(QFile::exists(opera + "Plugins/npkv.so"));
    menu = Lines(opera + "ui/standard_menu.ini");
    EXPECT_EQ(Count(menu, "Kelvane"), 0);
    EXPECT_EQ(Count(menu, "--------------------9"), 3) << "the separators stay";
    types = Lines(opera + "profile/opera6.ini");
    // Removal empties the path and name but does not bring back the old 4; the line stays in its 6
    // form.
    EXPECT_TRUE(types.contains("video/x-ms-wmv=6,,,,wmv,|Not Applicable (*.nope)"));
    EXPECT_EQ(Count(types, claimed), 0);
    keepsOldLines();
}

TEST_F(BrowserIntegrationSetupTest, TheOperaFolderComesFromTheRecordedCommandLine)
{
    EXPECT_EQ(OperaFolderFromCommandLine("/opt/opera/opera /opt/opera/start.htm"), "/opt/opera/");
    // The result ends at the last slash of the program's own path, although the second path
    // repeats that path as a folder.
    EXPECT_EQ(OperaFolderFromCommandLine("/o/opera /o/opera/x"), "/o/");
    EXPECT_EQ(OperaFolderFromCommandLine("  /usr/lib/opera/opera  "), "/usr/lib/opera/");
    // Without a slash there is no folder to take.
    EXPECT_EQ(OperaFolderFromCommandLine("opera"), "");
    QStringList lines{"[File Types]", "x/y=1"};
    // A new type goes directly under the section's header. With an empty path the plug-in's name
    // is left out too.
    SetOperaFileType(lines, "a/b", "", "ab");
    EXPECT_EQ(lines, (QStringList{"[File Types]", "a/b=6,,,,ab,|Not Applicable (*.nope)", "x/y=1"}));
    lines = {"[Other]"};
    // A missing section is added at the end after a blank line, with the type as its first entry.
    SetOperaFileType(lines, "a/b", "/p", "ab");
    EXPECT_EQ(lines, (QStringList{"[Other]", "", "[File Types]",
                                  "a/b=6,,/p,Kelvane click monitoring plug-in,ab,|Not Applicable (*.nope)"}));
    lines = {"[Menu]", "Item, 1", "", "[Next]"};
    // The item to insert after is not found, so the entry goes to the end of the section, ahead of
    // the blank line that parts it from the next.
    EXPECT_TRUE(SetOperaMenuItem(lines, "Menu", "Key", false, "Nowhere", "v"));
    EXPECT_EQ(lines, (QStringList{"[Menu]", "Item, 1", "Key=v", "", "[Next]"}))
        << "before the section's last line";
    // Unlike a missing item, a missing section is a failure.
    EXPECT_FALSE(SetOperaMenuItem(lines, "Missing", "Key", false, "Item", "v"));
}

TEST_F(BrowserIntegrationSetupTest, EachBrowserFoundGetsTheHostManifestOnlyForTheProgramsExtension)
{
    TProgrammOptions options;
    QString browsers;
    EXPECT_FALSE(SetupChromeSafariPlugin(options, true, browsers)) << "no browser was ever run";
    EXPECT_FALSE(SetupMozillaPlugins(options, true, false));

    const QString chromium = UserFolder("chromium");
    const QString chrome = UserFolder("google-chrome");
    UserFolder(".mozilla/firefox");
    ASSERT_TRUE(SetupChromeSafariPlugin(options, true, browsers));
    // The names come in the same order as the manifest paths recorded below.
    EXPECT_EQ(browsers, "Chromium, Google Chrome");
    const QString chromiumManifest = chromium + "/NativeMessagingHosts/kelvane.host.json";
    EXPECT_EQ(options.Chrome_dllPath,
              chromiumManifest + "|" + chrome + "/NativeMessagingHosts/kelvane.host.json");
    const QJsonObject manifest = Manifest(chromiumManifest);
    EXPECT_EQ(manifest.value("name").toString(), "kelvane.host");
    EXPECT_EQ(manifest.value("type").toString(), "stdio");
    // Native messaging on Linux needs an absolute path to the host.
    EXPECT_EQ(manifest.value("path").toString(), QDir(AddinFolder).absoluteFilePath("kvbrowserhost"));
    EXPECT_EQ(manifest.value("allowed_origins").toArray(),
              QJsonArray{"chrome-extension://klniikknichkgnionnhbhcjlpclhipka/"});

    ASSERT_TRUE(SetupMozillaPlugins(options, true, false));
    // Firefox's manifest goes beside its profile folder, not into it.
    const QString firefoxManifest = QDir::homePath() + "/.mozilla/native-messaging-hosts/kelvane.host.json";
    EXPECT_EQ(options.NM_dllsPath, firefoxManifest);
    EXPECT_EQ(Manifest(firefoxManifest).value("allowed_extensions").toArray(),
              QJsonArray{"browser-extension@kelvane"});
    // Firefox names the permitted add-ons by id, Chromium by origin, so each manifest carries only
    // its own kind of list.
    EXPECT_FALSE(Manifest(firefoxManifest).contains("allowed_origins"));
    EXPECT_FALSE(QFileInfo::exists(chromium + "/NativeMessagingHosts/npkv.so")) << "no plug-in copies";

    // A setting edited by hand may name any file: only the program's own files are deleted.
    const QString precious = QDir::tempPath() + "/precious.txt";
    ASSERT_TRUE(TestEnv::WriteFile(precious, "keep"));
    // The foreign file is put first, so the removal has to get past it to reach the manifest. Its
    // entry is dropped from the list while the file stays.
    options.NM_dllsPath = precious + "|" + options.NM_dllsPath;
    ASSERT_TRUE(SetupMozillaPlugins(options, false, false));
    EXPECT_TRUE(QFile::exists(precious));
    EXPECT_FALSE(QFile::exists(firefoxManifest));
    EXPECT_EQ(options.NM_dllsPath, "");
    ASSERT_TRUE(SetupChromeSafariPlugin(options, false, browsers));
    EXPECT_FALSE(QFile::exists(chromiumManifest));
    EXPECT_EQ(options.Chrome_dllPath, "");
}

TEST_F(BrowserIntegrationSetupTest, AnOldPluginCopyThatCannotBeDeletedStaysRecorded)
{
    TProgrammOptions options;
    QString browsers;
    const QString safari = QDir::homePath() + "/Safari/Plugins/npkv.so";
    Undeletable(safari);
    options.Safari_dllPath = safari;
    const QString chromium = UserFolder("chromium");
    ASSERT_TRUE(SetupChromeSafariPlugin(options, true, browsers));
    // Succeeds although the Safari copy is stuck. That path comes back in browsers, which on
    // removal names what was left behind, and it stays in the options for another attempt.
    ASSERT_TRUE(SetupChromeSafariPlugin(options, false, browsers)) << "the manifest went";
    EXPECT_EQ(options.Chrome_dllPath, "");
    EXPECT_EQ(browsers, safari);
    EXPECT_EQ(options.Safari_dllPath, safari);
}
