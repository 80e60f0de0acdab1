#include "core/TextLines.h"

namespace {

// Calls `line(from, to)` for each line of the text and `lineBreak()` after each but the last.
template <typename Line, typename Break>
void WalkLines(const QString& text, TLineBreaks breaks, Line line, Break lineBreak)
{
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        const bool crLf = c == u'\r' && i + 1 < size && data[i + 1] == u'\n';
        if (c != u'\n' && !crLf && (c != u'\r' || breaks == TLineBreaks::LineFeed))
            continue;
        line(from, i);
        lineBreak();
        i += crLf ? 1 : 0;
        from = i + 1;
    }
    line(from, size);
}

} // namespace

QStringList SplitTextLines(const QString& text, TLineBreaks breaks)
{
    QStringList lines;
    WalkLines(
        text, breaks, [&](qsizetype from, qsizetype to) { lines.append(text.mid(from, to - from)); }, [] {});
    return lines;
}

QString WithCrLfLineBreaks(const QString& text)
{
    QString result;
    result.reserve(text.size() + text.size() / 16);
    WalkLines(
        text, TLineBreaks::Any,
        [&](qsizetype from, qsizetype to) { result.append(QStringView(text).mid(from, to - from)); },
        [&] { result.append(QLatin1String("\r\n")); });
    return result;
}
