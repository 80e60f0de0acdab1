/*
 * Builds and reads back the text of the list files, and writes such a text to disk in one step. A
 * writer collects ListFileHeader and ListElementLine results in a list and passes it through
 * JoinListLines; a reader gets the counter from ReadNextIDAttribute. GuardedListValue and
 * UnescapeListText are a pair: the first escapes a value on its way out, the second restores it.
 */
#include "core/ListFileText.h"

#include <QSaveFile>

#include "core/XMLFunc.h"

namespace {

struct TEntity {
    const char* Name;
    char Plain;
};
// The entities XmlEscape writes.
constexpr TEntity Entities[] = {
    {"&quot;", '&'}, {"&amp;", '@'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};

} // namespace

QStringList ListFileHeader(const QString& declaration, const QString& root, int nextID)
{
    return {declaration, QLatin1Char('<') + root, QStringLiteral("   NextID=\"%1\">").arg(nextID)};
}

QString ListElementLine(const QString& tag, const QString& value)
{
    return QString(9, QLatin1Char(' ')) + QLatin1Char('<') + tag + QLatin1Char('>') + value +
           QLatin1String("</") + tag + QLatin1Char('>');
}

QString JoinListLines(const QStringList& lines)
{
    const QString crLf = QStringLiteral("\r\n");
    return lines.join(crLf) + crLf;
}

int ReadNextIDAttribute(const QString& text, int fallback)
{
    const QString mark = QStringLiteral("NextID=\"");
    const qsizetype start = text.indexOf(mark);
    if (start < 0)
        return fallback;
    const qsizetype from = start + mark.size();
    const qsizetype to = text.indexOf(QLatin1String("\">"), from);
    bool ok = false;
    // A missing end mark leaves ok false, so it ends in the fallback just like text that is no
    // number.
    const int value = to < 0 ? 0 : text.mid(from, to - from).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool WriteFileWhole(const QString& fileName, const QByteArray& data)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write must cancel, since commit would otherwise put the incomplete data in place of
    // the old file.
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString UnescapeListText(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const TEntity* hit = nullptr;
        // No entity name is the beginning of another, so at most one entry can match at a
        // position.
        if (text[at] == QLatin1Char('&'))
            for (const TEntity& entity : Entities)
                if (QStringView(text).mid(at).startsWith(QLatin1String(entity.Name), Qt::CaseInsensitive))
                    hit = &entity;
        if (hit) {
            result += QLatin1Char(hit->Plain);
            at += qsizetype(qstrlen(hit->Name));
        } else {
            // An "&" that starts no known entity is copied like an ordinary character.
            result += text[at++];
        }
    }
    return result;
}

QString GuardedListValue(const QString& value)
{
    return value.contains(QLatin1Char('<')) || value.contains(QLatin1Char('&')) ? XmlEscape(value) : value;
}
