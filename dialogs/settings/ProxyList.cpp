/*
 * Keeps the proxy servers as tagged text lines in memory and answers questions about them by ID or
 * by position. The constructor reads the file, tells from its last line which of three layouts it
 * holds, and brings Lines and NextID to the current form before any other method runs. Lookups by
 * ID go through IndexOfID and then pick single elements out of the line when asked, so a change to
 * Lines takes effect at once. Changes stay in memory until Save, which the conversion of the
 * oldest layout calls itself.
 */
#include "dialogs/settings/ProxyList.h"

#include "core/ProgrammOptions.h"
#include "core/Scrambler.h"
#include "core/URL.h"
#include "core/XMLFunc.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Indexed by the type number stored in a proxy line, so the order is part of the file format. The
// settings page looks for "(FTP" in the display text built from these names, so renaming the last
// entry would break that test.
constexpr const char* TypeNames[] = {"HTTP <Get>", "HTTP <Connect>", "SOCKS4", "SOCKS5", "FTP"};

// The fallback stands in for text that is not a whole int after trimming, such as "" or "80x". A
// number that parses is returned unchanged, whatever its range.
int NumberOr(const QString& value, int fallback)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok ? number : fallback;
}

QStringList SplitLines(const QString& text)
{
    // "\r\n" comes first in the pattern so that a Windows line end counts as one break; with "\r"
    // first, each would add an empty line.
    QStringList lines = text.split(QRegularExpression("\r\n|\r|\n"));
    // Splitting empty text gives one empty string, which would otherwise pass for a proxy line.
    if (lines.size() == 1 && lines.front().isEmpty())
        lines.clear();
    return lines;
}

QStringList ReadLines(const QString& fileName)
{
    return SplitLines(TrimControlChars(QString::fromUtf8(ReadScrambledFile(fileName, ProxyListSeed))));
}

// "id;server;port;user;password;type;nocache;pasv" as a tagged line; the last field takes the rest.
QString TaggedFromFields(const QString& line)
{
    static const char* names[] = {"id", "server", "port", "user", "password", "type", "nocache", "pasv"};
    QString rest = line;
    QString tagged;
    for (int i = 0; i < 8; ++i) {
        QString value;
        const qsizetype cut = rest.indexOf(QLatin1Char(';'));
        // A line that runs out early leaves the remaining elements empty: "3;host;8080" gives id
        // 3, server host, port 8080 and empty values from user to pasv.
        if (i == 7 || cut < 0) {
            value = i == 7 ? rest.trimmed() : rest;
            rest.clear();
        } else {
            value = rest.left(cut);
            rest = rest.mid(cut + 1);
        }
        // Both arguments are filled in during one pass, so a value that itself contains "%1" is
        // not replaced again.
        tagged += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(names[i]), value);
    }
    return tagged;
}

} // namespace

QString ProxyTypeName(int type)
{
    return type >= 0 && type <= 4 ? QString::fromLatin1(TypeNames[type]) : QStringLiteral("?");
}

TProxyList::TProxyList(const QString& fileName) : FileName(fileName)
{
    if (!QFile::exists(FileName))
        return;
    Lines = ReadLines(FileName);
    if (Lines.isEmpty())
        return;
    const QString last = Lines.back().trimmed();
    const QString nextID = XmlTagValue(last, QStringLiteral("nextid"));
    if (!nextID.isEmpty() && NumberOr(nextID, -1) >= 0) {
        NextID = NumberOr(nextID, 1);
        Lines.removeLast();
        return;
    }
    bool isNumber = false;
    // A bare number other than -1 marks the field layout: a last line "7" gives NextID 7 and is
    // dropped before the rest is converted.
    const int bare = last.toInt(&isNumber);
    if (isNumber && bare != -1) {
        NextID = bare;
        Lines.removeLast();
        ConvertSecondLayout();
        return;
    }
    // Here the last line is no counter but a proxy itself, so it stays in Lines.
    ConvertFirstLayout();
}

// The counter line must be gone by now, or it would become a proxy with that number as its ID.
void TProxyList::ConvertSecondLayout()
{
    for (QString& line : Lines)
        line = TaggedFromFields(line);
}

// The FTP proxies of the oldest form, appended when not listed yet; answers the ID the first of them
// gets, 0 when it was listed already or the file is missing.
int TProxyList::MergeFtpProxyFile()
{
    const QString ftpFile = QFileInfo(FileName).absolutePath() + QStringLiteral("/plsf.dat");
    if (!QFile::exists(ftpFile))
        return 0;
    int firstFtpID = 0;
    const QStringList ftpLines = ReadLines(ftpFile);
    for (int i = 0; i < ftpLines.size(); ++i) {
        // Compared before numbering, while the lines of both files are still plain fields without
        // an ID. Lines appended in this loop are compared too, so a repeat within the FTP file is
        // also skipped.
        const bool listed = std::any_of(Lines.begin(), Lines.end(), [&](const QString& line) {
            return line.compare(ftpLines[i], Qt::CaseInsensitive) == 0;
        });
        if (listed)
            continue;
        Lines.append(ftpLines[i]);
        // IDs are given later as position plus one, so the size after appending is the ID: with
        // three lines present, the new one gets 4.
        if (i == 0)
            firstFtpID = int(Lines.size());
    }
    QFile::remove(ftpFile);
    return firstFtpID;
}

void TProxyList::ConvertFirstLayout()
{
    // Merging comes first so that the FTP proxies are numbered with the others. A third line
    // "host;8080;;;0" then becomes "3;host;8080;;;0;1;0", that is nocache 1 and pasv 0.
    const int firstFtpID = MergeFtpProxyFile();
    for (int n = 0; n < Lines.size(); ++n)
        Lines[n] = QString::number(n + 1) + ';' + Lines[n] + QStringLiteral(";1;0");
    ConvertSecondLayout();
    NextID = int(Lines.size()) + 1;
    Save();
    // The options name proxies by ID, which this layout lacked, so they are pointed at the numbers
    // just given; the first line has ID 1.
    TProgrammOptions* options = ProgrammOptions();
    if (!options)
        return;
    if (options->UseHTTPProxy)
        options->HTTPProxyServerID = 1;
    if (options->UseFTPProxy)
        options->FTPProxyServerID = firstFtpID;
    options->SaveOptions(true);
}

void TProxyList::Add(const QString& line)
{
    Lines.append(line);
    // Deleting a line does not lower the counter, so its ID is not given to a later proxy.
    ++NextID;
}

QString TProxyList::MakeLine(int id, const QString& server, int port, const QString& user,
                             const QString& password, int proxyType, int noCache, int pasv)
{
    return QStringLiteral(
               "<id>%1</id><server>%2</server><port>%3</port><user>%4</user><password>%5</password>"
               "<type>%6</type><nocache>%7</nocache><pasv>%8</pasv>")
        .arg(QString::number(id), server, QString::number(port), user, password, QString::number(proxyType),
             QString::number(noCache), QString::number(pasv));
}

namespace {

QString DisplayTextOfLine(const QString& line)
{
    const int port = NumberOr(XmlTagValue(line, QStringLiteral("port")), 3128);
    const int type = NumberOr(XmlTagValue(line, QStringLiteral("type")), 0);
    return XmlTagValue(line, QStringLiteral("server")) + ':' + QString::number(port) + " (" +
           ProxyTypeName(type) + ')';
}

} // namespace

void TProxyList::FillDisplayList(QStringList& strings) const
{
    // The texts keep the order of Lines, so text i belongs to IDAt(i); the page's combo boxes rely
    // on that.
    strings.clear();
    for (const QString& line : Lines)
        strings.append(DisplayTextOfLine(line));
}

QString TProxyList::GetDisplayText(int id) const
{
    const int index = IndexOfID(id);
    return index < 0 ? QString() : DisplayTextOfLine(Lines[index]);
}

int TProxyList::IndexOfID(int id) const
{
    const QString text = QString::number(id);
    for (int i = 0; i < Lines.size(); ++i)
        if (XmlTagValue(Lines[i], QStringLiteral("id")) == text)
            return i;
    return -1;
}

bool TProxyList::GetProxy(int id, QString& server, int& port, QString& user, QString& password,
                          quint8& proxyType, quint8& noCache, quint8& pasv) const
{
    const int index = IndexOfID(id);
    if (index < 0)
        return false;
    const QString& line = Lines[index];
    server = XmlTagValue(line, QStringLiteral("server"));
    port = NumberOr(XmlTagValue(line, QStringLiteral("port")), 3128);
    user = XmlTagValue(line, QStringLiteral("user"));
    password = XmlTagValue(line, QStringLiteral("password"));
    proxyType = quint8(NumberOr(XmlTagValue(line, QStringLiteral("type")), 0));
    noCache = quint8(NumberOr(XmlTagValue(line, QStringLiteral("nocache")), 1));
    pasv = quint8(NumberOr(XmlTagValue(line, QStringLiteral("pasv")), 0));
    return true;
}

bool TProxyList::GetProxy(int id, TProxySettings& proxy) const
{
    QString server, user, password;
    int port = 0;
    quint8 type = 0, noCache = 0, pasv = 0;
    // The values go into locals first, so `proxy` is untouched when the ID is unknown.
    if (!GetProxy(id, server, port, user, password, type, noCache, pasv))
        return false;
    proxy.SetValues(server, port, user, password, 0, type, noCache, pasv);
    return true;
}

int TProxyList::GetProxyType(int id) const
{
    const int index = IndexOfID(id);
    // 0 is also a real type, "HTTP <Get>", so the result alone does not tell an unknown ID from
    // that type.
    return index < 0 ? 0 : NumberOr(XmlTagValue(Lines[index], QStringLiteral("type")), 0);
}

int TProxyList::IDAt(int index) const
{
    if (index < 0 || index >= Lines.size())
        return 0;
    return NumberOr(XmlTagValue(Lines[index], QStringLiteral("id")), 0);
}

bool TProxyList::MoveUp(int index)
{
    if (index <= 0 || index >= Lines.size())
        return false;
    // The ID moves with its line, so choices stored by ID still name the same proxy.
    Lines.move(index, index - 1);
    return true;
}

bool TProxyList::MoveDown(int index)
{
    // For an empty list the bound is -1, so index 0 is refused as well.
    if (index < 0 || index >= Lines.size() - 1)
        return false;
    Lines.move(index, index + 1);
    return true;
}

bool TProxyList::Save() const
{
    // The counter has to be the last line, since the constructor looks for it nowhere else.
    const QString text = TrimControlChars(Lines.join(QStringLiteral("\r\n"))) +
                         QStringLiteral("\r\n<nextid>") + QString::number(NextID) +
                         QStringLiteral("</nextid>");
    return WriteScrambledFile(FileName, text.toUtf8(), ProxyListSeed);
}
