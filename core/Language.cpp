#include "core/Language.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include "core/ExtFunc.h"
#include "core/Scrambler.h"
#include "core/ServiceHost.h"

namespace {

constexpr const char* SectionNames[TLanguage::SectionCount] = {
    "General",     "MainMenu",   "MainForm",         "GeneralMessages", "UserMessages",
    "OptionsForm", "DialUpForm", "DownloadMessages", "OtherForms",      "DownloadProgressForm",
};

struct TLanguageFile {
    const char* Language;
    const char* File;
    quint32 Seed;
};

// The default file comes last: it serves every language name without a file of its own.
constexpr TLanguageFile LanguageFiles[] = {
    {"Ukrainian", "kelvane1.dat", LanguageFile1Seed},
    {"Translit", "kelvane2.dat", LanguageFile2Seed},
    {"Belarusian", "kelvane3.dat", LanguageFile3Seed},
    {nullptr, "kelvane.dat", LanguageFileSeed},
};
constexpr const char* DefaultLanguageFile = "kelvane.dat";

// The language files are single-byte Windows-1251 text.
QString DecodeLanguageText(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
}

// The lines between "<name>" plus a line break and the first "</name>" of the text; false when the
// opening marker is missing or does not come before the closing one. Both searches run over the whole
// text from its start without copying it.
bool SectionLines(const QString& text, const QString& name, QStringList& lines)
{
    const QString open = '<' + name + ">\n";
    const int start = text.indexOf(open);
    const int end = text.indexOf("</" + name + '>');
    if (start < 0 || end < 0 || start + open.size() > end)
        return false;
    lines = QStringView(text).mid(start + open.size(), end - start - open.size()).toString().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

} // namespace

TLanguage::TLanguage(const QString& folder)
    : Folder(folder.isEmpty() ? QCoreApplication::applicationDirPath() + '/' : folder)
{
    if (!Folder.endsWith('/'))
        Folder += '/';
}

QString TLanguage::LanguageFileName(const QString& languageName)
{
    for (const TLanguageFile& entry : LanguageFiles)
        if (!entry.Language || languageName == QLatin1String(entry.Language))
            return entry.File;
    return DefaultLanguageFile;
}

quint32 TLanguage::FileSeed(const QString& fileName)
{
    for (const TLanguageFile& entry : LanguageFiles)
        if (fileName == QLatin1String(entry.File))
            return entry.Seed;
    return ::LanguageFileSeed;
}

QString TLanguage::SectionName(int section)
{
    return section >= 0 && section < SectionCount ? SectionNames[section] : QString();
}

bool TLanguage::LoadLanguage(const QString& languageName)
{
    QString fileName = LanguageFileName(languageName);
    if (!QFile::exists(Folder + fileName))
        fileName = DefaultLanguageFile;
    const QByteArray bytes = ReadScrambledFile(Folder + fileName, FileSeed(fileName));
    LoadText(DecodeLanguageText(bytes));
    return true;
}

void TLanguage::LoadText(const QString& text)
{
    // A missing or unreadable file leaves the program without any texts rather than with a mixture.
    if (text.isEmpty())
        for (QStringList& lines : Sections)
            lines.clear();
    static const QRegularExpression lineBreak("\r\n|\r|\n");
    QStringList lines = text.split(lineBreak);
    StripComments(lines);
    const QString stripped = lines.join('\n') + '\n';
    for (int section = 0; section < SectionCount; ++section)
        SectionLines(stripped, SectionNames[section], Sections[section]);
    for (int section = 0; section < SectionCount; ++section)
        BuildIndex(section);
    bool isNumber = false;
    const int charset = GetText(lsGeneral, "CHARSET").toInt(&isNumber);
    Charset = isNumber ? charset : 1;
}

// An id's text is the rest of the first line that begins with the id and "="; the part before a line's
// first "=" is therefore its id, and a later line with the same id never wins.
void TLanguage::BuildIndex(int section)
{
    QHash<QString, QString>& index = Index[section];
    index.clear();
    for (const QString& line : Sections[section]) {
        const int equals = line.indexOf('=');
        if (equals >= 0 && !index.contains(line.left(equals)))
            index.insert(line.left(equals), line.mid(equals + 1));
    }
}

QString TLanguage::GetText(int section, const QString& id) const
{
    if (section < 0 || section >= SectionCount)
        return QString();
    return Index[section].value(id);
}

QString TLanguage::GetText(int section, int id) const
{
    return GetText(section, QString::number(id));
}

TLanguage* Language()
{
    return ServiceHost().Language;
}

QString InterfaceText(int section, int id)
{
    const TLanguage* language = ServiceHost().Language;
    return language ? language->GetText(section, id) : QString();
}

QString InterfaceTextOrNumber(int section, int id)
{
    const QString text = InterfaceText(section, id);
    return text.isEmpty() ? QString::number(id) : text;
}
