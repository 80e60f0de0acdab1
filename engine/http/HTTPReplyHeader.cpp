/*
 * Turns the raw bytes of a reply header into a status code and a list of name and value pairs, in
 * the order received. The constructor does the whole parse; the queries afterwards only read its
 * results. Value(), ExactValue() and Has() share Find(), a linear scan, so the first of several
 * fields with the same name counts. ValueHas() and RangeStart() build on Value() and therefore
 * ignore the case of the field name.
 */
#include "engine/http/HTTPReplyHeader.h"

#include <QStringDecoder>

namespace {

QString DecodeValue(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

int HTTPStatusCode(const QByteArray& header)
{
    qsizetype lineEnd = header.indexOf('\n');
    if (lineEnd < 0)
        lineEnd = header.size();
    const QByteArray line = header.left(lineEnd).trimmed();
    if (!line.startsWith("HTTP/"))
        return -1;
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0)
        return -1;
    const QByteArray rest = line.mid(blank).trimmed();
    // Exactly three digits must stand alone: "200" and "200 OK" pass, "2000" and "20" give -1.
    if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' '))
        return -1;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return -1;
        code = code * 10 + (rest[i] - '0');
    }
    return code;
}

THTTPReplyHeader::THTTPReplyHeader(const QByteArray& raw)
    : RawText(raw), Lower(QString::fromLatin1(raw).toLower()), StatusValue(HTTPStatusCode(raw))
{
    // The pair is tested first, because a header with "\r\n" also holds both single characters.
    if (raw.contains("\r\n"))
        Break = QStringLiteral("\r\n");
    else if (raw.contains('\n'))
        Break = QStringLiteral("\n");
    else if (raw.contains('\r'))
        Break = QStringLiteral("\r");
    QList<QByteArray> lines = raw.split('\n');
    // A damaged status line is dropped too, so that its text is never read as a field.
    if (StatusValue >= 0 || raw.startsWith("HTTP/"))
        lines.removeFirst();
    QByteArray value;
    // Stores the collected value in the newest field. This waits until the next field or the end,
    // since continuation lines may still add to the value; a null value means that no field is
    // open.
    const auto takeField = [&] {
        if (!Fields.isEmpty() && !value.isNull())
            Fields.last().Value = DecodeValue(value.trimmed());
    };
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A line that starts with a blank continues the value of the field before it.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !value.isNull()) {
            value += ' ' + line.trimmed();
            continue;
        }
        takeField();
        value = QByteArray();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        Fields.append({QString::fromLatin1(line.left(colon).trimmed()), {}});
        value = line.mid(colon + 1);
        // Empty but not null: the field stays open, and a continuation line after a bare "Name:"
        // still joins it.
        if (value.isNull())
            value = QByteArray("");
    }
    takeField();
}

const THTTPReplyHeader::TField* THTTPReplyHeader::Find(QStringView name, Qt::CaseSensitivity cs) const
{
    for (const TField& field : Fields)
        if (QStringView(field.Name).compare(name, cs) == 0)
            return &field;
    return nullptr;
}

QString THTTPReplyHeader::Value(QStringView name) const
{
    const TField* field = Find(name, Qt::CaseInsensitive);
    return field ? field->Value : QString();
}

bool THTTPReplyHeader::Has(QStringView name, Qt::CaseSensitivity cs) const
{
    return Find(name, cs) != nullptr;
}

QString THTTPReplyHeader::ExactValue(QStringView name) const
{
    const TField* field = Find(name, Qt::CaseSensitive);
    return field ? field->Value : QString();
}

bool THTTPReplyHeader::ValueHas(QStringView name, QStringView word) const
{
    return Value(name).contains(word, Qt::CaseInsensitive);
}

qint64 THTTPReplyHeader::RangeStart() const
{
    const QString value = Value(u"Content-Range").trimmed();
    if (!value.startsWith(QLatin1String("bytes"), Qt::CaseInsensitive))
        return -1;
    const QString first = value.mid(5).section(QLatin1Char('-'), 0, 0).trimmed();
    bool ok = false;
    const qint64 start = first.toLongLong(&ok);
    return ok && start >= 0 ? start : -1;
}
