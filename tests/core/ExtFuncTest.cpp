#include "core/ExtFunc.h"
#include "platform/Shell.h"

#include "support/RecordingPowerControl.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/RecordingShellLauncher.h"

namespace {

// The plain loop: replace the first occurrence, search again from the start.
QString NaiveReplaceAll(QString text, const QString& oldText, const QString& newText)
{
    for (qsizetype at = text.indexOf(oldText); at >= 0; at = text.indexOf(oldText))
        text.replace(at, oldText.size(), newText);
    return text;
}

} // namespace

TEST(FormatMessageText, FirstMarkerAlwaysOthersOnlyWithValues)
{
    struct Case {
        const char* Template;
        const char* V1;
        const char* V2;
        const char* Expected;
    };
    const Case cases[] = {
        {"File %1 of %2", "x", "", "File x of %2"},
        {"File %1 of %2", "", "y", "File  of y"},
        {"%1 and %1", "a", "b", "a and %1"}, // each marker once
        {"%2 before %1", "a", "b", "b before a"},
        {"Get %1 from %2", "http://h/a%2Fb", "h", "Get http://h/a%2Fb from h"}, // values are not searched
        {"no markers", "a", "b", "no markers"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMessageText(c.Template, c.V1, c.V2), QString(c.Expected)) << c.Template;
    EXPECT_EQ(FormatMessageText("%3-%4", "", "", "c", ""), "c-%4");
}

TEST(ReplaceAll, MatchesTheRepeatedLoopAndAlwaysEnds)
{
    struct Case {
        const char* Text;
        const char* Old;
        const char* New;
    };
    // Replacements that create new occurrences, overlapping ones, shrinking and growing ones.
    const Case cases[] = {
        {"aab", "ab", "b"},   {"aaaab", "ab", "b"},       {"a\r\n\r\nb", "\r\n", " "},
        {"xxxx", "xx", "x"},  {"abcabc", "bc", ""},       {"aabb", "ab", ""},
        {"abab", "ab", "ba"}, {"mississippi", "ss", "s"}, {"none", "zz", "y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.Text, c.Old, c.New), NaiveReplaceAll(c.Text, c.Old, c.New)) << c.Text;

    EXPECT_EQ(ReplaceAll("a%1b", "%1", "x%1y"), "ax%1yb"); // new holds old: each occurrence once
    EXPECT_EQ(ReplaceEvery("abab", "ab", "ab"), "abab");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("", "a", "x"), "");
    EXPECT_EQ(ReplaceFirst("a-a-a", "-", "+"), "a+a-a");
}

TEST(ReplaceAll, EndsWhenReplacementsWouldFeedEachOtherWithoutEnd)
{
    // Every "ab" becomes "bba", which moves the "a" right and doubles the "b"s in front of it: the loop
    // would grow the text exponentially. The call must still end with no occurrence left unreplaced from
    // the original text.
    const QString result = ReplaceAll(QString(40, 'a') + "b", "ab", "bba");
    EXPECT_FALSE(result.isEmpty());
    EXPECT_LT(result.size(), 100000);
}

TEST(RemoveInvalidFileNameChars, NamesFromOutsideStayInTheirFolder)
{
    struct Case {
        const char* Path;
        const char* Expected;
    };
    const Case cases[] = {
        {"/dl/a:b*c?d\"e<f>g|h\\i", "/dl/abcdefghi"},
        {"/dl/tab\there\x01", "/dl/tabhere"},
        {"/dl/c1\xc2\x86\xc2\x9f\x7f.bin", "/dl/c1.bin"},
        {"/dl/..", "/dl/_"},
        {"/dl/.", "/dl/_"},
        {"/dl/???", "/dl/_"},
        {"/dl/", "/dl/"},
        {"", ""},
        {"plain.zip", "plain.zip"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveInvalidFileNameChars(c.Path), QString(c.Expected)) << c.Path;
    EXPECT_EQ(CleanFileName("AC/DC live.flv"), "ACDC live.flv");
    EXPECT_EQ(CleanFileName("../../etc/passwd"), "....etcpasswd");
    EXPECT_EQ(CleanFileName(".."), "_");
}

// Long names are cut in whole characters to 243 UTF-8 bytes, leaving room for ".KVFr" and "[n]" within the
// file system's 255, and keep their extension; a name already fitted and numbered stays as it is.
TEST(CleanFileName, LongNamesFitTheFileSystemKeepingTheirExtension)
{
    const QString cyrillic = QString::fromUtf8("\xd0\xb6");      // 2 bytes
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80"); // 4 bytes, a surrogate pair
    struct Case {
        QString Name;
        QString Extension;
    };
    const Case cases[] = {
        {QString(262, 'a') + ".pdf", ".pdf"},
        {cyrillic.repeated(200) + ".zip", ".zip"},
        {"x" + emoji.repeated(100) + ".tar.gz", ".gz"},
        {QString(300, 'n'), ""},
        {"a." + QString(300, 'e'), ""}, // no extension, only the tail of a long name
        {QString(250, 'c') + "[3].rar", "[3].rar"},
    };
    for (const Case& c : cases) {
        const QString fitted = CleanFileName(c.Name);
        SCOPED_TRACE(fitted.toStdString());
        const QByteArray bytes = fitted.toUtf8();
        EXPECT_LE(bytes.size(), 243 + (c.Extension.startsWith('[') ? 3 : 0));
        EXPECT_GT(bytes.size(), 235);
        EXPECT_EQ(QString::fromUtf8(bytes), fitted) << "no character is split";
        EXPECT_TRUE(fitted.endsWith(c.Extension));
        EXPECT_TRUE(c.Name.startsWith(fitted.left(fitted.size() - c.Extension.size())));
        EXPECT_EQ(CleanFileName(fitted), fitted);
        if (c.Extension.startsWith('['))
            continue;
        // A clash number on a fitted name still leaves room for the part file and is kept.
        const qsizetype dot = c.Extension.isEmpty() ? fitted.size() : fitted.lastIndexOf('.');
        const QString numbered = fitted.left(dot) + "[12345]" + fitted.mid(dot);
        EXPECT_LE((numbered + ".KVFr").toUtf8().size(), 255);
        EXPECT_EQ(CleanFileName(numbered), numbered);
    }
    const QString fits = QString(243 - 4, 'f') + ".bin";
    EXPECT_EQ(CleanFileName(fits), fits);
    EXPECT_EQ(RemoveInvalidFileNameChars("/dl/" + QString(300, 'p') + ".iso"),
              "/dl/" + QString(239, 'p') + ".iso");
}

TEST(IncludeBackslash, TrimsReducesAndAppends)
{
    struct Case {
        const char* Path;
        const char* Expected;
    };
    const Case cases[] = {
        {" /home//user///files ", "/home/user/files/"},
        {"//server/share//x", "//server/share//x/"}, // a leading pair ends the reduction
        {"/dl/", "/dl/"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IncludeBackslash(c.Path), QString(c.Expected)) << c.Path;
}

TEST(DurationToText, HoursAreNotLimitedToADay)
{
    EXPECT_EQ(DurationToText(1.5), "36:00:00");
    EXPECT_EQ(DurationToText(90.0 / 86400), "00:01:30");
    EXPECT_EQ(DurationToText(0), "00:00:00");
    EXPECT_EQ(DurationToText(2 + 61.0 / 86400), "48:01:01");
}

TEST(FormatWithThousands, GroupsOfThree)
{
    EXPECT_EQ(FormatWithThousands(999), "999");
    EXPECT_EQ(FormatWithThousands(1000), "1 000");
    EXPECT_EQ(FormatWithThousands(1234567), "1 234 567");
    EXPECT_EQ(FormatWithThousands(0), "0");
    EXPECT_EQ(FormatWithThousands(-1234), "-1 234");
}

TEST(ParseProxyServerList, PerProtocolOrBareHost)
{
    struct Case {
        const char* List;
        const char* Protocol;
        const char* Host;
        int Port;
    };
    const Case cases[] = {
        {"http=a:8080;ftp=b:21", "ftp", "b", 21},
        {"http=a:8080;ftp=b:21", "HTTP", "a", 8080},
        {"a", "http", "a", 3128},
        {"a:x", "http", "a", 3128},
        {"https=s:443", "http", "", 0},
        {"sftp=s:22 ftp=f:2121", "ftp", "f", 2121},
        {"", "http", "", 0},
    };
    for (const Case& c : cases) {
        QString host = "stale";
        int port = -1;
        ParseProxyServerList(c.List, c.Protocol, host, port);
        EXPECT_EQ(host, QString(c.Host)) << c.List;
        EXPECT_EQ(port, c.Port) << c.List;
    }
}

TEST(GetIEProxySettings, ReadsTheEnvironment)
{
    qputenv("ftp_proxy", "http://me:s%40cret@127.0.0.1:8021/");
    qputenv("no_proxy", "localhost,127.0.0.1");
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    QString host, user, password, bypass;
    int port = 0;
    EXPECT_TRUE(GetIEProxySettings("ftp", host, port, user, password, bypass));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 8021);
    EXPECT_EQ(user, "me");
    EXPECT_EQ(password, "s@cret");
    EXPECT_EQ(bypass, "localhost,127.0.0.1");
    EXPECT_FALSE(GetIEProxySettings("http", host, port, user, password, bypass));
    qputenv("HTTP_PROXY", "127.0.0.1");
    EXPECT_TRUE(GetIEProxySettings("http", host, port, user, password, bypass));
    EXPECT_EQ(port, 3128);
    qunsetenv("HTTP_PROXY");
    qunsetenv("ftp_proxy");
    qunsetenv("no_proxy");
}

TEST(RecentEntries, NewestFirstCaseBlindCapped)
{
    QTemporaryDir temp;
    const QString folder = temp.path() + "/";
    AddRecentEntry(folder, "SaveToComboBox", "/Files/", 20);
    AddRecentEntry(folder, "SaveToComboBox", "/other/", 20);
    AddRecentEntry(folder, "SaveToComboBox", "/files", 20);
    QStringList entries;
    LoadRecentEntries(folder, "SaveToComboBox", entries, false);
    EXPECT_EQ(entries, QStringList({"/files/", "/other/"}));

    for (int i = 1; i <= 21; ++i)
        AddRecentEntry(folder, "URLComboBox", QString("http://h/%1").arg(i), 20);
    AddRecentEntry(folder, "URLComboBox", "   ", 20);
    LoadRecentEntries(folder, "URLComboBox", entries, false);
    ASSERT_EQ(entries.size(), 20);
    EXPECT_EQ(entries.first(), "http://h/21");
    EXPECT_EQ(entries.last(), "http://h/2");

    ClearRecentEntries(folder, "URLComboBox");
    LoadRecentEntries(folder, "URLComboBox", entries, false);
    EXPECT_TRUE(entries.isEmpty());

    QStringList untouched = {"keep"};
    LoadRecentEntries(folder, "NoSuchBox", untouched, false);
    EXPECT_EQ(untouched, QStringList({"keep"}));

    AddRecentEntry(folder, "Dirs", folder + "missing/", 20);
    AddRecentEntry(folder, "Dirs", folder, 20);
    LoadRecentEntries(folder, "Dirs", entries, true);
    EXPECT_EQ(entries, QStringList({folder}));
}

TEST(MakeUniqueFileName, ContinuesTheNumber)
{
    QTemporaryDir temp;
    const QString dir = temp.path() + "/";
    for (const char* name : {"report.txt", "report[1].txt", "report[3].txt", "README", "odd[x].txt"})
        ASSERT_TRUE(TestEnv::WriteFile(dir + name, "x"));
    EXPECT_EQ(MakeUniqueFileName(dir + "report.txt"), dir + "report[2].txt");
    EXPECT_EQ(MakeUniqueFileName(dir + "report[3].txt"), dir + "report[4].txt");
    EXPECT_EQ(MakeUniqueFileName(dir + "README"), dir + "README[1]");
    EXPECT_EQ(MakeUniqueFileName(dir + "odd[x].txt"), dir + "odd[x][1].txt");
    EXPECT_EQ(MakeUniqueFileName(dir + "new.txt"), dir + "new.txt");
}

TEST(TextHelpers, CommentsKeysMonthsAndCyrillic)
{
    QStringList lines = {"  // header", "", "a=1 // note", "  b=2  ", "//", "c=http:"};
    StripComments(lines);
    EXPECT_EQ(lines, QStringList({"a=1 ", "b=2", "c=http:"}));

    QString key, value;
    int index = 0;
    EXPECT_TRUE(SplitIndexedKeyValue("Color[3]=red=1", key, value, index));
    EXPECT_EQ(key, "Color");
    EXPECT_EQ(value, "red=1");
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(SplitIndexedKeyValue("Name=x", key, value, index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(SplitIndexedKeyValue("=x", key, value, index));
    EXPECT_FALSE(SplitIndexedKeyValue("no pair", key, value, index));
    EXPECT_FALSE(SplitIndexedKeyValue("K[x]=1", key, value, index));

    EXPECT_EQ(MonthNumber("jan"), 1);
    EXPECT_EQ(MonthNumber("DEC"), 12);
    EXPECT_EQ(MonthNumber("Janu"), 0);

    EXPECT_TRUE(IsUtf8CyrillicText(QStringLiteral("Привет").toUtf8()));
    EXPECT_TRUE(IsUtf8CyrillicText("a%D0%9F"));
    EXPECT_FALSE(IsUtf8CyrillicText("plain"));

    const QString russian = QStringLiteral("Описание файла");
    EXPECT_EQ(ConvertToOem(russian).size(), russian.size());
    EXPECT_EQ(ConvertFromOem(ConvertToOem(russian)), russian);
}

TEST(FileHelpers, ListFilesDatedPathAndFileTime)
{
    QTemporaryDir temp;
    const QString dir = temp.path() + "/";
    for (const char* name : {"b.skn", "A.skn", "c.txt"})
        ASSERT_TRUE(TestEnv::WriteFile(dir + name, "x"));
    QStringList list;
    EXPECT_TRUE(ListFiles(list, dir, ".skn"));
    EXPECT_EQ(list, QStringList({dir + "A.skn", dir + "b.skn"}));
    EXPECT_FALSE(ListFiles(list, dir, ".none"));

    const QString dated = DatedPath(dir, "yyyy_mm_dd hh-nn");
    EXPECT_EQ(dated, dir + QDateTime::currentDateTime().toString("yyyy_MM_dd hh-mm"));

    const QDateTime when(QDate(2009, 5, 17), QTime(13, 45, 10));
    SetFileDateTime(dir + "c.txt", when);
    EXPECT_EQ(QFileInfo(dir + "c.txt").lastModified(), when);
    EXPECT_EQ(TestEnv::ReadFile(dir + "c.txt"), "x");
}

TEST(ShellHelpers, StartPrecisePrograms)
{
    TRecordingShellLauncher launcher;
    QTemporaryDir temp;
    const QString file = temp.path() + "/a b; rm -rf ~.txt";
    ASSERT_TRUE(TestEnv::WriteFile(file, "x"));

    EXPECT_TRUE(ShellOpenFile(nullptr, file));
    ASSERT_EQ(launcher.Opened.size(), 1);
    EXPECT_EQ(launcher.Opened.first().toLocalFile(), file);

    EXPECT_TRUE(ShellOpenFile(nullptr, "http://127.0.0.1/x?a=1&b=2"));
    EXPECT_EQ(launcher.Opened.last().toString(), "http://127.0.0.1/x?a=1&b=2");

    EXPECT_TRUE(ShellOpenFile(nullptr, "viewer", {"--page", file}));
    EXPECT_EQ(launcher.Started.last(), QStringList({"viewer", "--page", file}));

    EXPECT_TRUE(ShellOpenFile(nullptr, "explorer", {"/e,/select,\"" + file + "\""}));
    EXPECT_EQ(launcher.Opened.last().toLocalFile(), temp.path());

    TRecordingPowerControl power;
    ExitWindowsWithPrivilege(false);
    ShutDownWindows();
    SuspendOrHibernate(false);
    EXPECT_EQ(power.Actions, QList<TPowerAction>({paReboot, paPowerOff, paHibernate}));

    const qsizetype before = launcher.Started.size();
    PlaySoundFile(temp.path() + "/missing.wav", true);
    PlaySoundFile(file, false);
    EXPECT_EQ(launcher.Started.size(), before);
}

TEST(ShellHelpers, DialUpIsOffAndIdentityIsKnown)
{
    EXPECT_FALSE(IsRasAvailable());
    EXPECT_FALSE(HangUpDialUpConnections(""));
    quintptr connection = 1;
    EXPECT_FALSE(FindRasConnection(connection, ""));
    QString user, domain;
    EXPECT_TRUE(GetUserAndDomain(user, domain));
    EXPECT_FALSE(user.isEmpty());
    EXPECT_LE(GetComputerNameText().size(), 15);
    const QString special = GetSpecialFolder(sfAppData);
    EXPECT_TRUE(special.endsWith("/"));
    EXPECT_TRUE(QDir(special).exists());
    EXPECT_EQ(GetSpecialFolder(12345), "");
}

TEST(DeleteToRecycleBin, MovesTheFileAway)
{
    QTemporaryDir temp;
    const QString file = temp.path() + "/old.zip";
    ASSERT_TRUE(TestEnv::WriteFile(file, "x"));
    if (!DeleteToRecycleBin(file))
        GTEST_SKIP() << "no trash can on this system";
    EXPECT_FALSE(QFileInfo::exists(file));
}
