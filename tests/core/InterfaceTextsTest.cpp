#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "core/Language.h"
#include "support/TestEnv.h"

// The shipped language file must hold every text the program asks for: a missing one shows up as a bare
// number in a download's log or a message box ("20054. 20056"). The sources are scanned for the lookups,
// so a new message without its text fails here.

namespace {

struct TTextUse {
    int Section;
    int Id;
    QString Where;
};

// The section an id belongs to by its first two digits; -1 when none.
int SectionOfId(int id)
{
    const int prefix = id / 1000;
    if (prefix >= 11 && prefix <= 16)
        return prefix - 10;
    if (prefix == 17)
        return lsDownloadProgressForm;
    if (prefix == 20)
        return lsDownloadMessages;
    if (prefix >= 30 && prefix <= 32)
        return lsOtherForms;
    return -1;
}

// A section argument as the sources write it: a number, a section name with or without "ls", or a
// variable (then the id's own section).
int SectionOfToken(const QString& token, int id)
{
    bool isNumber = false;
    const int number = token.toInt(&isNumber);
    if (isNumber)
        return number;
    const QString name = token.startsWith("ls") ? token.mid(2) : token;
    for (int section = 0; section < TLanguage::SectionCount; ++section)
        if (TLanguage::SectionName(section) == name)
            return section;
    return SectionOfId(id);
}

QString LineOf(const QString& file, const QString& text, qsizetype offset)
{
    return file + ':' + QString::number(text.left(offset).count('\n') + 1);
}

// Lookups with a literal section and id, and ids passed to the helpers that look a text up themselves
// (title ids, message ids of the part file, the site list and the add-download window).
QList<TTextUse> ScanSources()
{
    static const QRegularExpression lookup(R"(\b(?:Text|InterfaceText|GetText)\s*\(\s*(\w+)\s*,\s*(\d{5})\b)");
    static const QRegularExpression helper(
        R"(\b(?:Message|MessageTitle|ReportFailure|Ask|AskSameFile|AskRestartFromZero|ShowSiteMessage)\s*\(([^;()]*))");
    static const QRegularExpression literal(R"(\b\d{5}\b)");
    QList<TTextUse> uses;
    for (const char* folder : {"engine", "core", "platform", "dialogs", "mainwindow", "app"}) {
        QDirIterator files(TestEnv::SourceDir() + '/' + folder, {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString text = QString::fromUtf8(TestEnv::ReadFile(file));
            for (auto m = lookup.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                const int id = match.captured(2).toInt();
                uses.append({SectionOfToken(match.captured(1), id), id, LineOf(file, text, match.capturedStart())});
            }
            for (auto m = helper.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                for (auto n = literal.globalMatch(match.captured(1)); n.hasNext();) {
                    const int id = n.next().captured().toInt();
                    if (SectionOfId(id) >= 0)
                        uses.append({SectionOfId(id), id, LineOf(file, text, match.capturedStart())});
                }
            }
        }
    }
    return uses;
}

// Ids the code computes or keeps in tables: the lines of the certificate question (one per problem
// position) and the texts of the HTTP status replies.
const QList<TTextUse> TabledTexts = {
    {lsUserMessages, 14221, "certificate problem 1"},  {lsUserMessages, 14222, "certificate problem 2"},
    {lsUserMessages, 14223, "certificate problem 3"},  {lsUserMessages, 14224, "certificate problem 4"},
    {lsUserMessages, 14225, "certificate problem 5"},  {lsUserMessages, 14226, "certificate problem 6"},
    {lsDownloadMessages, 20052, "status 400"},         {lsDownloadMessages, 20053, "status 400"},
    {lsDownloadMessages, 20055, "status 403"},         {lsDownloadMessages, 20056, "status 404"},
    {lsDownloadMessages, 20057, "status 414"},         {lsDownloadMessages, 20058, "status 500"},
    {lsDownloadMessages, 20059, "status 501"},         {lsDownloadMessages, 20060, "status 502"},
    {lsDownloadMessages, 20061, "status 502"},         {lsDownloadMessages, 20062, "status 503"},
};

TEST(InterfaceTextsTest, EveryTextTheProgramAsksForIsInTheShippedFile)
{
    TLanguage language(QString::fromLocal8Bit(qgetenv("KV_BINARY_DIR")));
    language.LoadLanguage("English");
    ASSERT_EQ(language.GetText(lsGeneralMessages, 13011), "OK") << "the built kelvane.dat did not load";
    const QList<TTextUse> scanned = ScanSources();
    // Guards the scan itself: a pattern that stopped matching would pass every file.
    ASSERT_GT(scanned.size(), 150);
    QSet<QString> reported;
    for (const TTextUse& use : scanned + TabledTexts) {
        const QString key = QString::number(use.Section) + '/' + QString::number(use.Id);
        if (reported.contains(key))
            continue;
        EXPECT_EQ(use.Section, SectionOfId(use.Id)) << use.Id << " looked up in section " << use.Section
                                                    << " at " << use.Where.toStdString();
        if (language.GetText(use.Section, use.Id).trimmed().isEmpty()) {
            reported.insert(key);
            ADD_FAILURE() << "no text " << use.Id << " in section "
                          << TLanguage::SectionName(use.Section).toStdString() << " (" << use.Where.toStdString()
                          << ')';
        }
    }
}

// Texts with placeholders must keep them, or the filled-in value silently vanishes from the message.
TEST(InterfaceTextsTest, MessagesKeepThePlaceholdersTheCodeFills)
{
    TLanguage language(QString::fromLocal8Bit(qgetenv("KV_BINARY_DIR")));
    language.LoadLanguage("English");
    const struct {
        int Section;
        int Id;
        QStringList Placeholders;
    } cases[] = {
        {lsUserMessages, 14210, {"%1"}},
        {lsUserMessages, 14220, {"%1"}},
        {lsOptionsForm, 15521, {"%1"}},
        {lsOptionsForm, 15522, {"%1"}},
        {lsDownloadMessages, 20015, {"%1"}},
        {lsDownloadMessages, 20016, {"%1", "%2", "%3", "%4"}},
        {lsDownloadMessages, 20072, {"%1"}},
        {lsDownloadMessages, 20110, {"%1"}},
        {lsDownloadMessages, 20116, {"%1", "%2"}},
        {lsDownloadMessages, 20117, {"%1", "%2", "%4"}},
        {lsDownloadMessages, 20118, {"%1"}},
        {lsDownloadMessages, 20119, {"%1", "%2"}},
        {lsDownloadMessages, 20120, {"%1", "%2", "%4"}},
        {lsDownloadMessages, 20121, {"%1"}},
        {lsDownloadMessages, 20131, {"%1"}},
    };
    for (const auto& c : cases)
        for (const QString& placeholder : c.Placeholders)
            EXPECT_TRUE(language.GetText(c.Section, c.Id).contains(placeholder))
                << c.Id << " lacks " << placeholder.toStdString();
}

// A text id written twice in one section leaves one of the two wordings unused, and which one shows
// depends on the loader's order: several people add texts to this file at once, so it is checked here.
TEST(InterfaceTextsTest, NoTextIdIsWrittenTwiceInASection)
{
    const QStringList lines =
        QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")).split('\n');
    static const QRegularExpression entry(R"(^(\d+)=)");
    QString section;
    QSet<QString> seen;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith('<') && !line.startsWith("</"))
            section = line;
        const auto match = entry.match(line);
        if (!match.hasMatch())
            continue;
        const QString key = section + match.captured(1);
        EXPECT_FALSE(seen.contains(key)) << "id " << match.captured(1).toStdString() << " again at line " << i + 1;
        seen.insert(key);
    }
    ASSERT_GT(seen.size(), 500) << "the scan found no texts";
}

} // namespace
