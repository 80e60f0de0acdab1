/*
 * Converts registry keys to text and back. Writing and parsing mirror each other through Quote and
 * Unquote: since line breaks inside names and texts are escaped, one value takes exactly one line,
 * and the parser can split the contents at line ends first and look at quotes afterwards. A value
 * belongs to the last key line above it.
 */
#include "core/RegExportFile.h"

#include <QStringList>

namespace {

const char* const Header = "REGEDIT4";

QString Quote(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c == '\n' ? QStringLiteral("\\n") : c == '\r' ? QStringLiteral("\\r") : QString(c);
    }
    return '"' + out + '"';
}

// Reads a quoted text starting at `pos` (at the opening quote); answers the position after the closing one,
// or -1 when the quote is not closed.
int Unquote(const QString& line, int pos, QString& text)
{
    text.clear();
    for (int i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == '"')
            return i + 1;
        // The character after a backslash is taken whatever it is, so an escaped quote does not
        // end the text; only n and r change their meaning.
        if (c == '\\' && i + 1 < line.size()) {
            const QChar e = line[++i];
            text += e == 'n' ? QChar('\n') : e == 'r' ? QChar('\r') : e;
        } else {
            text += c;
        }
    }
    return -1;
}

bool ParseValue(const QString& line, TRegExportValue& value)
{
    const int afterName = Unquote(line, 0, value.Name);
    if (afterName < 0 || afterName >= line.size() || line[afterName] != '=')
        return false;
    const QString data = line.mid(afterName + 1);
    if (data.startsWith("dword:")) {
        bool ok = false;
        // Read as unsigned and then cast, since a negative number is written as its 32-bit
        // pattern: -1 travels as ffffffff, 10 as 0000000a.
        value.Integer = static_cast<int>(data.mid(6).toUInt(&ok, 16));
        value.Type = TRegDataType::rdInteger;
        return ok;
    }
    value.Type = TRegDataType::rdString;
    // The closing quote must be the last character; anything after it makes the line invalid.
    return data.startsWith('"') && Unquote(data, 0, value.Text) == data.size();
}

} // namespace

QByteArray RegExportFile::Write(const QList<TRegExportKey>& keys)
{
    QString out = QString(Header) + "\r\n";
    for (const TRegExportKey& key : keys) {
        out += "\r\n[" + key.Path + "]\r\n";
        for (const TRegExportValue& value : key.Values) {
            const QString data = value.Type == TRegDataType::rdInteger
                ? "dword:" + QString::number(static_cast<uint>(value.Integer), 16).rightJustified(8, '0')
                : Quote(value.Text);
            out += Quote(value.Name) + '=' + data + "\r\n";
        }
    }
    return out.toUtf8();
}

bool RegExportFile::Parse(const QByteArray& contents, QList<TRegExportKey>& keys, QString& error)
{
    QList<TRegExportKey> read;
    const QStringList lines = QString::fromUtf8(contents).split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != Header) {
        error = "not a settings export file";
        return false;
    }
    for (int i = 1; i < lines.size(); ++i) {
        // Trimming also takes off the carriage return that the split at line feeds leaves.
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            read.append({line.mid(1, line.size() - 2), {}});
            continue;
        }
        TRegExportValue value;
        // A value before the first key line has no owner and fails the whole parse.
        if (read.isEmpty() || !ParseValue(line, value)) {
            error = QString("line %1 cannot be read").arg(i + 1);
            return false;
        }
        read.last().Values.append(value);
    }
    keys = read;
    return true;
}
