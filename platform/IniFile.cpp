#include "platform/IniFile.h"

#include <QHash>
#include <QRegularExpression>

#include "platform/StoreFile.h"

namespace {

// The file as lines, with the places of its sections and names found the way the private-profile calls
// find them: the first section of a name, the first line of a name within it.
class TIniLines {
public:
    explicit TIniLines(const QByteArray& contents)
    {
        QString text = QString::fromUtf8(contents);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        static const QRegularExpression lineBreak("\r\n|\r|\n");
        Lines = text.split(lineBreak);
        if (!Lines.isEmpty() && Lines.last().isEmpty())
            Lines.removeLast();
    }
    QByteArray Serialize() const
    {
        QString text;
        for (const QString& line : Lines)
            text += line + "\r\n";
        return text.toUtf8();
    }

    static QString SectionOf(const QString& line)
    {
        const QString trimmed = line.trimmed();
        const int close = trimmed.indexOf(']');
        if (!trimmed.startsWith('[') || close < 0)
            return QString();
        return trimmed.mid(1, close - 1).trimmed();
    }
    static QString NameOf(const QString& line)
    {
        const QString trimmed = line.trimmed();
        const int equals = trimmed.indexOf('=');
        if (equals < 0 || trimmed.startsWith(';') || trimmed.startsWith('['))
            return QString();
        return trimmed.left(equals).trimmed();
    }
    // As written: a value of one blank (how an emptied setting is kept apart from a missing one) must not
    // read back as empty.
    static QString ValueOf(const QString& line) { return line.mid(line.indexOf('=') + 1); }

    // The line of the section's header, -1 when missing.
    int FindSection(const QString& section) const
    {
        for (int i = 0; i < Lines.size(); ++i) {
            const QString name = SectionOf(Lines[i]);
            if (!name.isNull() && name.compare(section, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    // One past the section's last line (the next header or the end).
    int SectionEnd(int header) const
    {
        int i = header + 1;
        while (i < Lines.size() && SectionOf(Lines[i]).isNull())
            ++i;
        return i;
    }
    int FindName(int header, const QString& name) const
    {
        if (header < 0)
            return -1;
        for (int i = header + 1, end = SectionEnd(header); i < end; ++i) {
            const QString stored = NameOf(Lines[i]);
            if (!stored.isNull() && stored.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    QStringList NamesOf(int header) const
    {
        QStringList names;
        for (int i = header + 1, end = header < 0 ? 0 : SectionEnd(header); i < end; ++i)
            if (!NameOf(Lines[i]).isNull())
                names << NameOf(Lines[i]);
        return names;
    }

    // Writes the names into the section in one pass: a name already there keeps its line and spelling,
    // new names go in one block after the section's last entry (before its trailing blank lines), and a
    // name given twice keeps its last value. The section is added at the end of the file when missing.
    void Write(const QString& section, const QList<QPair<QString, QString>>& values)
    {
        int header = FindSection(section);
        if (header < 0) {
            if (!Lines.isEmpty() && !Lines.last().trimmed().isEmpty())
                Lines << QString();
            Lines << '[' + section + ']';
            header = Lines.size() - 1;
        }
        int after = SectionEnd(header);
        QHash<QString, int> existing;
        for (int i = header + 1; i < after; ++i) {
            const QString name = NameOf(Lines[i]);
            if (!name.isNull() && !existing.contains(name.toCaseFolded()))
                existing.insert(name.toCaseFolded(), i);
        }
        QStringList added;
        QHash<QString, int> addedAt;
        for (const auto& [name, value] : values) {
            const QString folded = name.toCaseFolded();
            if (const auto line = existing.constFind(folded); line != existing.cend())
                Lines[*line] = NameOf(Lines[*line]) + '=' + value;
            else if (const auto at = addedAt.constFind(folded); at != addedAt.cend())
                added[*at] = NameOf(added[*at]) + '=' + value;
            else {
                addedAt.insert(folded, added.size());
                added << name + '=' + value;
            }
        }
        while (after > header + 1 && Lines[after - 1].trimmed().isEmpty())
            --after;
        Lines = Lines.mid(0, after) + added + Lines.mid(after);
    }

    QStringList Lines;
};

// A line break in a name would start a new line of the file, and "=" or "]" in a name a different name or
// section: such writes are refused.
bool Writable(const QString& text, const QString& forbidden)
{
    for (QChar c : forbidden + "\r\n")
        if (text.contains(c))
            return false;
    return true;
}

// An unreadable file reads like an empty one, as the private-profile calls answer their default then.
TIniLines Load(const QString& path)
{
    QByteArray contents;
    StoreFile::Read(path, contents);
    return TIniLines(contents);
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : Path(fileName) {}

QString TIniFile::ReadString(const QString& section, const QString& name, const QString& defaultValue) const
{
    const TIniLines ini = Load(Path);
    const int line = ini.FindName(ini.FindSection(section), name);
    return line < 0 ? defaultValue : TIniLines::ValueOf(ini.Lines[line]);
}

bool TIniFile::WriteString(const QString& section, const QString& name, const QString& value)
{
    return WriteStrings(section, {{name, value}});
}

bool TIniFile::WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values)
{
    QList<QPair<QString, QString>> lines;
    lines.reserve(values.size());
    for (const auto& [name, value] : values) {
        const QString trimmed = name.trimmed();
        if (!Writable(section, "]") || !Writable(trimmed, "=") || trimmed.isEmpty())
            return false;
        // A value never fails the write: its line breaks go, so it cannot plant further names either.
        lines.append({trimmed, QString(value).remove('\r').remove('\n')});
    }
    return StoreFile::Update(Path, [&](QByteArray& contents) {
        TIniLines ini(contents);
        ini.Write(section, lines);
        contents = ini.Serialize();
        return true;
    });
}

bool TIniFile::DeleteKey(const QString& section, const QString& name)
{
    return StoreFile::Update(Path, [&](QByteArray& contents) {
        TIniLines ini(contents);
        const int line = ini.FindName(ini.FindSection(section), name);
        if (line < 0)
            return false;
        ini.Lines.removeAt(line);
        contents = ini.Serialize();
        return true;
    });
}

bool TIniFile::EraseSection(const QString& section)
{
    return StoreFile::Update(Path, [&](QByteArray& contents) {
        TIniLines ini(contents);
        const int header = ini.FindSection(section);
        if (header < 0)
            return false;
        ini.Lines.remove(header, ini.SectionEnd(header) - header);
        contents = ini.Serialize();
        return true;
    });
}

bool TIniFile::SectionExists(const QString& section) const
{
    return Load(Path).FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& name) const
{
    const TIniLines ini = Load(Path);
    return ini.FindName(ini.FindSection(section), name) >= 0;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    const TIniLines ini = Load(Path);
    return ini.NamesOf(ini.FindSection(section));
}

QStringList TIniFile::ReadSections() const
{
    QStringList sections;
    for (const QString& line : Load(Path).Lines)
        if (!TIniLines::SectionOf(line).isNull())
            sections << TIniLines::SectionOf(line);
    return sections;
}
