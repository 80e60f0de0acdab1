/*
 * Checks how the program's options are loaded from a store of named text values, repaired or
 * reset, and written back. Most tests fill a complete store with WriteProgramStore, change one or
 * two raw values, load a new options object and then look at both its fields and the store.
 * MaxNumberSections is saved as 7 while its factory value is 5, so it shows whether a load reset
 * everything or only mended one value. The remaining tests cover column widths taken from the
 * views, speed limits, portable mode and running without a main window.
 */
#include "core/ProgrammOptions.h"

#include "SettingsTestSupport.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QRegularExpression>
#include <functional>

namespace {

// Dates are stored as a count of days from this one, so 45000 is 15 March 2023.
const QDate dayZero(1899, 12, 30);

class ProgrammOptionsTest : public SettingsFixture {
protected:
    // A store as the program writes it, with a few values set away from their defaults so that a reset
    // shows.
    void WriteProgramStore()
    {
        // Loading from an empty store fills it with a full set of values, so a test that later
        // removes one knows that the rest are present.
        TProgrammOptions options;
        options.LoadOptions();
        options.MaxNumberSections = 7;
        options.Language = "Ukrainian";
        // The flag leaves the column widths as they are in the options instead of reading them
        // from the views.
        ASSERT_TRUE(options.SaveOptions(true));
        // The preparation makes calls of its own; they are dropped so that a test counts only what
        // its own load causes.
        Fake.Calls.clear();
        ChooserRuns = 0;
    }

    // The store with the values that depend on the machine and the clock replaced by placeholders.
    QStringList NormalisedStore() const
    {
        const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d$");
        const QString today = QString::number(dayZero.daysTo(QDate::currentDate()));
        QStringList lines;
        const QMap<QString, QString> values = StoredValues();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            QString value = it.value();
            // The program folder is replaced first: if it lies below the home folder, replacing
            // the home part first would leave nothing for it to match.
            value.replace(Fake.Program, "{PROGRAM}/").replace(QDir::homePath(), "{HOME}");
            if (time.match(value).hasMatch())
                value = "{TIME}";
            // The key is checked too, so that another setting with the same number is not hidden.
            if (it.key() == "SheduleDate" && value == today)
                value = "{TODAY}";
            lines.append(it.key() + "=" + value);
        }
        return lines;
    }
};

TEST_F(ProgrammOptionsTest, FirstStartWritesTheCompleteStore)
{
    TProgrammOptions options;
    options.LoadOptions();
    EXPECT_EQ(ChooserRuns, 1);
    EXPECT_EQ(options.ConnectionType, 4);
    EXPECT_EQ(Fake.CallCount("SetRunAtLogon 1"), 1);
    EXPECT_EQ(Fake.CallCount("BroadcastSettingsChanged"), 1);

    const QStringList expected =
        QString::fromUtf8(TestEnv::ReadFile(TestEnv::FixturePath("settings/first-start.txt")))
            .split('\n', Qt::SkipEmptyParts);
    const QStringList actual = NormalisedStore();
    // The comparison runs both ways, so a setting that is missing and one that is new each fail
    // with their own line. A new setting must therefore be added to the fixture file.
    for (const QString& line : expected)
        EXPECT_TRUE(actual.contains(line)) << "missing or different: " << line.toStdString();
    for (const QString& line : actual)
        EXPECT_TRUE(expected.contains(line)) << "not expected: " << line.toStdString();
}

TEST_F(ProgrammOptionsTest, StoreWrittenByTheProgramLoadsWithoutReset)
{
    WriteProgramStore();
    // This copy is compared after a load and save with no change between them, so no value may
    // alter its text on the way through.
    const QMap<QString, QString> before = StoredValues();
    TProgrammOptions options;
    options.LoadOptions();
    EXPECT_EQ(options.MaxNumberSections, 7);
    EXPECT_EQ(options.Language, "Ukrainian");
    EXPECT_EQ(ChooserRuns, 0);
    EXPECT_EQ(Fake.CallCount("BroadcastSettingsChanged"), 0) << "nothing changed, so nothing is saved";
    ASSERT_TRUE(options.SaveOptions(true));
    EXPECT_EQ(StoredValues(), before);
}

// Each of these makes the store count as damaged: it is reset to the factory defaults once (the
// language too) and is complete afterwards.
TEST_F(ProgrammOptionsTest, DamagedStoreIsResetAndComplete)
{
    // The last case keeps the name but empties the value, which counts as damage just as a missing
    // name does.
    const QList<std::function<void()>> damages = {
        [] { Remove("UseCookies"); },
        [] { Remove("ConnectionType"); },
        [] { Remove("IEInt"); },
        [] { Store("SpeedModePar21", ""); },
    };
    for (qsizetype i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE(i);
        WriteProgramStore();
        // The names are noted before the damage, so the later comparison shows that the removed
        // one is back and that no others were added.
        const QStringList names = StoredValues().keys();
        damages[i]();
        TProgrammOptions options;
        options.LoadOptions();
        // 5 and Russian replace the stored 7 and Ukrainian, which shows that the whole store was
        // reset and not just the damaged value.
        EXPECT_EQ(options.MaxNumberSections, 5);
        EXPECT_EQ(options.Language, "Russian");
        EXPECT_EQ(options.MaxNumberSimultaneouslyDownloads, 3);
        EXPECT_EQ(StoredValues().keys(), names);
        EXPECT_EQ(StoredValues().value("MaxNumberSections"), "5");
    }
}

// One value that is not a number (written by hand, or by an older settings pair) takes its own default;
// every other value keeps what the user stored, and the store is written again with the default.
TEST_F(ProgrammOptionsTest, OneValueThatIsNotANumberTakesItsOwnDefault)
{
    // A number followed by other text, such as 1x, is rejected as a whole and not read as 1.
    const struct {
        const char* Name;
        const char* Value;
        const char* Stored; // afterwards
    } cases[] = {
        {"SpeedMode", "abc", "0"},
        {"SpeedMode", "1x", "0"},
        {"MaxNumberSimultaneouslyDownloads", "three", "3"},
        {"IEInt", "on", "1"},
        {"SpeedModePar10", "fast", nullptr}, // the connection type's own value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "=" + c.Value);
        WriteProgramStore();
        // A good value and a second bad one are stored beside the tested one: 17 must survive, and
        // the start time must be replaced by a valid time without causing a reset.
        Store("AttemptPause", "17");
        Store("SheduleStartTime", "late");
        Store(c.Name, c.Value);
        TProgrammOptions options;
        options.LoadOptions();
        EXPECT_EQ(options.MaxNumberSections, 7) << "no reset";
        EXPECT_EQ(options.AttemptPause, 17);
        EXPECT_EQ(options.Language, "Ukrainian");
        EXPECT_TRUE(options.SheduleStartTime.isValid());
        // The replacement depends on the connection type, so this case only requires a positive
        // number.
        if (c.Stored)
            EXPECT_EQ(StoredValues().value(c.Name), c.Stored);
        else
            EXPECT_GT(StoredValues().value(c.Name).toInt(), 0);
        EXPECT_EQ(StoredValues().value("MaxNumberSections"), "7");
    }
}

TEST_F(ProgrammOptionsTest, ManualResetKeepsLanguagePluginFoldersAndLayouts)
{
    WriteProgramStore();
    // Folders are joined with a bar here; after loading, each one is also stored under a numbered
    // name, npdll0 and npdll1.
    Store("NM_dllsPath", "/opt/a/|/opt/b/");
    Store("Opera_dllPath", "/opt/opera/lib.so");
    Store("ListViewCWidth", "200#90#60#60#60#60#60#60#60#60#90#");
    Store("ListViewHCVisible", "1#0#1#0#1#0#1#");
    Store("UseListViewGridLines", "0");
    // Cookies are not among the settings that a manual reset keeps, so this 0 has to return to the
    // factory value.
    Store("UseCookies", "0");
    // This value asks for the reset, which then runs during the next load.
    Store("IsManualReset", "Yes");

    TProgrammOptions options;
    options.LoadOptions();
    EXPECT_EQ(options.Language, "Ukrainian");
    EXPECT_EQ(options.NM_dllsPath, "/opt/a/|/opt/b/");
    EXPECT_EQ(options.Opera_dllPath, "/opt/opera/lib.so");
    EXPECT_EQ(options.ListColumnWidth[0], 200);
    EXPECT_FALSE(options.HistoryColumnVisible[1]);
    EXPECT_FALSE(options.UseListViewGridLines);
    EXPECT_EQ(options.MaxNumberSections, 5);
    EXPECT_TRUE(options.UseCookies);
    const QMap<QString, QString> stored = StoredValues();
    // The name stays in the store with an empty value; the "absent" fallback would show if it had
    // been removed. Emptying it keeps the next load from resetting again.
    EXPECT_EQ(stored.value("IsManualReset", "absent"), "");
    EXPECT_EQ(stored.value("Language"), "Ukrainian");
    EXPECT_EQ(stored.value("ListViewCWidth"), "200#90#60#60#60#60#60#60#60#60#90#");
    EXPECT_EQ(stored.value("npdll0"), "/opt/a/");
    EXPECT_EQ(stored.value("npdll1"), "/opt/b/");
    // Only the folder part of the library path is stored under this name.
    EXPECT_EQ(stored.value("Opera_dllPathI"), "/opt/opera/");
}

TEST_F(ProgrammOptionsTest, OldConnectionTypeNumberingIsConverted)
{
    struct TCase {
        QString Numbering; // "" = missing
        int Loaded;
        int Par10; // from connection type Loaded, or the stored value 11111 when kept
    };
    // A stored 7 without numbering 2 becomes 5, and its speed value is replaced by 32000, the one
    // for type 5. With numbering 2 both 7 and 11111 stay as stored.
    const QList<TCase> cases = {{"", 5, 32000}, {"1", 5, 32000}, {"2", 7, 11111}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Numbering.toStdString());
        WriteProgramStore();
        Store("ConnectionType", "7");
        Store("SpeedModePar10", "11111");
        if (c.Numbering.isEmpty())
            Remove("isNewConnectionType");
        else
            Store("isNewConnectionType", c.Numbering);
        TProgrammOptions options;
        options.LoadOptions();
        EXPECT_EQ(options.ConnectionType, c.Loaded);
        EXPECT_EQ(options.SpeedModePar10, c.Par10);
        EXPECT_EQ(options.MaxNumberSections, 7) << "no reset";
        const QMap<QString, QString> stored = StoredValues();
        EXPECT_EQ(stored.value("ConnectionType"), QString::number(c.Loaded));
        // The marker is written along with the converted type; without it the next load would
        // convert the new number a second time.
        EXPECT_EQ(stored.value("isNewConnectionType"), "2");
    }
}

// Values that load with their own rules, each from an otherwise complete store, without a reset.
TEST_F(ProgrammOptionsTest, ValuesLoadWithTheirRules)
{
    using TCheck = std::function<void(const TProgrammOptions&)>;
    struct TCase {
        QString Name;
        QString Value; // "<missing>" removes the value
        TCheck Check;
    };
    // A missing value does not always give the factory value: the redial pause loads as 10 but
    // resets to 5. Flags also differ in how they read other text: 2 turns LaunchOnStartup off but
    // leaves UseSounds on. Texts outside the known set fall back, as HTTP/2 does to HTTP/1.0.
    const QList<TCase> cases = {
        {"DialUpPauseBetweenRedial", "<missing>", [](auto& o) { EXPECT_EQ(o.DialUpPauseBetweenRedial, 10); }},
        {"UseToolButtonCaption", "<missing>", [](auto& o) { EXPECT_FALSE(o.UseToolButtonCaption); }},
        {"LaunchOnStartup", "2", [](auto& o) { EXPECT_FALSE(o.LaunchOnStartup); }},
        {"URLClipboardMonitoring", "<missing>", [](auto& o) { EXPECT_FALSE(o.URLClipboardMonitoring); }},
        {"UseSounds", "2", [](auto& o) { EXPECT_TRUE(o.UseSounds); }},
        // Reports to the portal are off until chosen; a choice already stored stays.
        {"dontSendLinks", "<missing>", [](auto& o) { EXPECT_TRUE(o.dontSendLinks); }},
        {"dontSendLinks", "0", [](auto& o) { EXPECT_FALSE(o.dontSendLinks); }},
        {"UseSounds", "<missing>", [](auto& o) { EXPECT_TRUE(o.UseSounds); }},
        {"AdvancedIEInt", "1", [](auto& o) { EXPECT_FALSE(o.OpenCanceledURLsInBrowser); }},
        {"UserAgentIndex", "12", [](auto& o) { EXPECT_EQ(o.UserAgentIndex, 0); }},
        {"UserAgentIndex", "-1", [](auto& o) { EXPECT_EQ(o.UserAgent, "Kelvane"); }},
        {"UserAgentIndex", "6", [](auto& o) { EXPECT_TRUE(o.UserAgent.startsWith("Opera/9.50")); }},
        {"HTTPVer", "HTTP/2", [](auto& o) { EXPECT_EQ(o.HTTPVer, "HTTP/1.0"); }},
        {"HTTPVer", "<missing>", [](auto& o) { EXPECT_EQ(o.HTTPVer, "HTTP/1.0"); }},
        {"HTTPVer", "HTTP/1.1", [](auto& o) { EXPECT_EQ(o.HTTPVer, "HTTP/1.1"); }},
        {"PFIndicatorResID", "x", [](auto& o) { EXPECT_EQ(o.PFIndicatorResID, 0); }},
        {"LastNewsPeriod", "soon", [](auto& o) { EXPECT_EQ(o.LastNewsPeriod, 12); }},
        {"LastNewsDateTime", "40000.25", [](auto& o) { EXPECT_DOUBLE_EQ(o.LastNewsDateTime, 40000.25); }},
        {"UseIEProxySettings", "<missing>", [](auto& o) { EXPECT_TRUE(o.UseIEProxySettings); }},
        {"UseAntivirusCheckingWhenDownload", "<missing>",
         [](auto& o) { EXPECT_FALSE(o.UseAntivirusCheckingWhenDownload); }},
        {"SmartPrograms", "<missing>",
         [](auto& o) { EXPECT_TRUE(o.SmartPrograms.startsWith("iexplore.exe")); }},
        {"DownloadExtensions", "<missing>", [](auto& o) { EXPECT_EQ(o.DownloadExtensions, ""); }},
        {"CDownloadExtensions", "<missing>",
         [](auto& o) { EXPECT_EQ(o.CDownloadExtensions, o.DefaultDownloadExtensions); }},
        {"Language", "<missing>", [](auto& o) { EXPECT_EQ(o.Language, ""); }},
        {"SheduleStartTime", "7:05:09", [](auto& o) { EXPECT_EQ(o.SheduleStartTime, QTime(7, 5, 9)); }},
        {"SheduleStopTime", "<missing>", [](auto& o) { EXPECT_TRUE(o.SheduleStopTime.isValid()); }},
        {"SheduleDate", "45000", [](auto& o) { EXPECT_EQ(o.SheduleDate, dayZero.addDays(45000)); }},
        {"SheduleDate", "soon", [](auto& o) { EXPECT_EQ(o.SheduleDate, QDate::currentDate()); }},
        {"UsePartSounds", "1010",
         [](auto& o) {
             // Each digit is one switch, in order, so 1010 turns on the first and third sounds.
             EXPECT_EQ(o.UsePartSounds, (std::array<bool, 4>{1, 0, 1, 0}));
         }},
        {"UsePartSounds", "<missing>",
         [](auto& o) {
             // With no value at all the four sounds are on.
             EXPECT_EQ(o.UsePartSounds, (std::array<bool, 4>{1, 1, 1, 1}));
         }},
        {"ForceStartDownloadLetter", "70",
         [](auto& o) { EXPECT_EQ(o.ForceStartDownloadLetter, QChar('F')); }},
        {"OpenCloseHK", " AW 112 ", [](auto& o) { EXPECT_EQ(o.OpenCloseHK, "AW 112"); }},
        {"OpenCloseHK", " ", [](auto& o) { EXPECT_EQ(o.OpenCloseHK, ""); }},
        {"OpenCloseHK", "<missing>", [](auto& o) { EXPECT_EQ(o.OpenCloseHK, "SC 79"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.Name + "=" + c.Value).toStdString());
        WriteProgramStore();
        if (c.Value == "<missing>")
            Remove(c.Name);
        else
            Store(c.Name, c.Value);
        // The second option is stored as on, so finding it off shows that AdvancedIEInt overrides
        // it and that it was not off already.
        if (c.Name == "AdvancedIEInt")
            Store("OpenCanceledURLsInBrowser", "1");
        TProgrammOptions options;
        options.LoadOptions();
        EXPECT_EQ(options.MaxNumberSections, 7) << "no reset";
        c.Check(options);
    }
}

TEST_F(ProgrammOptionsTest, ResetGivesFactoryValuesWhereLoadingGivesOthers)
{
    TProgrammOptions options;
    // The store is empty here, so loading applies the factory values. Four of the five settings
    // checked give something else when only their own value is missing from a complete store: 10
    // for the pause, off for the caption and for clipboard monitoring, and empty text for the
    // extensions.
    options.LoadOptions();
    EXPECT_EQ(options.DialUpPauseBetweenRedial, 5);
    EXPECT_TRUE(options.UseToolButtonCaption);
    EXPECT_TRUE(options.LaunchOnStartup);
    EXPECT_TRUE(options.URLClipboardMonitoring);
    EXPECT_EQ(options.DownloadExtensions, options.DefaultDownloadExtensions);
}

TEST_F(ProgrammOptionsTest, ClearedHotKeyStaysClearedAndMissingOneGetsItsDefault)
{
    WriteProgramStore();
    {
        TProgrammOptions options;
        options.LoadOptions();
        options.OpenCloseHK.clear();
        options.MaxSpHK.clear();
        options.SaveOptions(true);
    }
    // A cleared key is stored as one space, because empty or missing text could not be told apart
    // from a key that was never set. Loading trims the space away again.
    EXPECT_EQ(StoredValues().value("OpenCloseHK"), " ");
    // This key was also cleared, but with its name gone the default returns.
    Remove("MaxSpHK");
    TProgrammOptions options;
    options.LoadOptions();
    EXPECT_EQ(options.OpenCloseHK, "");
    EXPECT_EQ(options.MaxSpHK, "SC 72");
    EXPECT_EQ(options.StartStopHK, "SC 80");
}

TEST_F(ProgrammOptionsTest, TimesAndNumbersAreStoredInOneFixedForm)
{
    TProgrammOptions options;
    options.LoadOptions();
    // The hour is padded to two digits when stored, although loading also accepts 7:05:09.
    options.SheduleStartTime = QTime(7, 5, 9);
    options.LastNewsDateTime = 40000.25;
    options.SheduleDate = dayZero.addDays(45000);
    options.SaveOptions(true);
    const QMap<QString, QString> stored = StoredValues();
    EXPECT_EQ(stored.value("SheduleStartTime"), "07:05:09");
    EXPECT_EQ(stored.value("LastNewsDateTime"), "40000.25");
    EXPECT_EQ(stored.value("SheduleDate"), "45000");
}

TEST_F(ProgrammOptionsTest, SaveTakesTheShownLayoutsWidthsFromTheViews)
{
    TProgrammOptions options;
    options.LoadOptions();
    // Each pair is a column index and its width. Columns 0 and 1 are taken over, but the 8 for
    // column 2 is not, and 80 is stored for it.
    Fake.ListColumns = {{0, 222}, {1, 99}, {2, 8}};
    Fake.LogWidths = {40, 120, 300};
    options.SaveOptions(false);
    QMap<QString, QString> stored = StoredValues();
    EXPECT_EQ(stored.value("ListViewCWidth"), "222#99#80#80#70#70#70#70#120#120#130#");
    EXPECT_EQ(stored.value("LogListViewCWidth"), "40#120#300#");
    // The history layout is not shown, so a save has no widths for it and writes none.
    EXPECT_FALSE(stored.contains("ListViewHCWidth"));

    // The same view now shows history columns, so its widths go to the history setting, where the
    // 8 is stored as given. The main list's widths must stay at those of the earlier save.
    Fake.HistoryShown = true;
    Fake.ListColumns = {{0, 150}, {1, 8}};
    options.SaveOptions(false);
    stored = StoredValues();
    EXPECT_EQ(stored.value("ListViewHCWidth"), "150#8#80#80#70#100#100#");
    EXPECT_EQ(stored.value("ListViewCWidth"), "222#99#80#80#70#70#70#70#120#120#130#");

    // With the flag set, the 500 now shown in the view must not reach the store.
    Fake.ListColumns = {{0, 500}};
    options.SaveOptions(true);
    EXPECT_EQ(StoredValues().value("ListViewHCWidth"), "150#8#80#80#70#100#100#") << "keep-views flag";
}

TEST_F(ProgrammOptionsTest, SpeedModesAnswerLimitsAndSections)
{
    // Nothing is loaded here; the fields that the two answers depend on are set directly.
    TProgrammOptions o;
    o.MaxNumberSections = 8;
    o.SpeedModePar10 = 32000;
    o.SpeedModePar11 = 3;
    o.SpeedModePar20 = 16000;
    o.SpeedModePar21 = 2;
    o.ConnectionSpeed = 64000;
    struct TCase {
        int Mode;
        int Manual;
        bool Active;
        int Limit;
        int Sections;
    };
    // Mode 3 limits the speed only while the user is active. In mode 4 the manual value picks the
    // sections by comparing it with the two stored speeds: up to 16000 gives 2, 20000 lies below
    // 32000 and gives 3, and 40000 lies above both and gives 8. A manual value of 0 takes its
    // limit from the connection speed but still gives 2 sections. An unknown mode such as 9 means
    // no limit.
    const QList<TCase> cases = {
        {0, 0, false, TProgrammOptions::UnlimitedSpeed, 8},
        {1, 0, false, 32000, 3},
        {2, 0, false, 16000, 2},
        {3, 0, true, 16000, 2},
        {3, 0, false, TProgrammOptions::UnlimitedSpeed, 8},
        {4, 0, false, 64000, 2},
        {4, 16000, false, 16000, 2},
        {4, 20000, false, 20000, 3},
        {4, 40000, false, 40000, 8},
        {9, 0, false, TProgrammOptions::UnlimitedSpeed, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QString("mode %1 manual %2").arg(c.Mode).arg(c.Manual).toStdString());
        o.SpeedMode = c.Mode;
        o.ManualSpeedLimit = c.Manual;
        Fake.UserActive = c.Active;
        EXPECT_EQ(o.CurrentSpeedLimit(), c.Limit);
        EXPECT_EQ(o.CurrentMaxSections(), c.Sections);
        // With true the speed mode is ignored and the configured maximum of 8 is returned.
        EXPECT_EQ(o.CurrentMaxSections(true), 8);
    }
}

// Portable mode keeps every setting in the INI file beside the program, never starts with the session
// and moves stored paths from the previous portable root to the current one.
TEST_F(ProgrammOptionsTest, PortableModeKeepsTheSettingsInTheIniFile)
{
    const QString ini = ProgramDir.path() + "/kelvane.ini";
    PortableMode = true;
    IniFileName = ini;
    PortableRoot = "/media/new";
    {
        TProgrammOptions options;
        options.LoadOptions();
        EXPECT_FALSE(options.LaunchOnStartup);
        EXPECT_FALSE(options.IEInt);
    }
    EXPECT_EQ(Fake.CallCount("SetRunAtLogon"), 0);
    EXPECT_TRUE(StoredValues().isEmpty()) << "nothing reaches the registry";
    const TIniFile file(ini);
    EXPECT_EQ(file.ReadString("\\Kelvane", "MaxNumberSections"), "5");
    EXPECT_EQ(file.ReadString("\\Kelvane", "IEInt"), "0");
    QStringList names = file.ReadSection("\\Kelvane");
    QStringList expected;
    // Only the part before the first equals sign is compared, because values may differ in
    // portable mode: IEInt is 0 there.
    for (const QString& line :
         QString::fromUtf8(TestEnv::ReadFile(TestEnv::FixturePath("settings/first-start.txt")))
             .split('\n', Qt::SkipEmptyParts))
        expected << line.section('=', 0, 0);
    // Both lists are sorted, since the order in the file is not part of the check.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected) << "the same names as a first start in the registry";

    T3RKRegistry store("Kelvane", ini, true);
    // These three values imitate a file last used under another root, before the next load reads
    // it.
    store.WriteSetting("KVDLast", "/media/old");
    store.WriteSetting("DefaultSaveFolder", "/MEDIA/OLD/Downloads/");
    store.WriteSetting("IEInt", "1");
    TProgrammOptions options;
    options.LoadOptions();
    // The old root is recognised regardless of case: /MEDIA/OLD is replaced by /media/new and the
    // rest of the path stays.
    EXPECT_EQ(options.DefaultSaveFolder, "/media/new/Downloads/");
    // The stored 1 does not count, because this setting is off in portable mode.
    EXPECT_FALSE(options.IEInt);
    EXPECT_EQ(KVDLast, "/media/old");
    // These settings outlive the options objects, so they are put back before the test ends.
    PortableMode = false;
    IniFileName.clear();
    PortableRoot.clear();
    KVDLast.clear();
}

TEST_F(ProgrammOptionsTest, WithoutMainWindowTheFirstStartAsksNothing)
{
    // This object is declared before the scope that points to it, so it is destroyed after the
    // scope has ended.
    TNoMainWindowServices none;
    TServiceScope withoutMainWindow({.MainWindow = &none});
    TProgrammOptions options;
    options.LoadOptions();
    EXPECT_EQ(ChooserRuns, 0);
    // With nobody to ask, the type stays 0 and is stored that way, whereas the ordinary first
    // start ends with 4.
    EXPECT_EQ(options.ConnectionType, 0);
    const QMap<QString, QString> stored = StoredValues();
    EXPECT_EQ(stored.value("ConnectionType"), "0");
    EXPECT_FALSE(stored.contains("ListViewCWidth")) << "the layouts are saved with the views";
}

} // namespace
