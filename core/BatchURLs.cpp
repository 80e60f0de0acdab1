#include "core/BatchURLs.h"

#include "core/URL.h"

namespace {

// Every run of "$" gets the number, padded with zeros to the run's length (a longer number is not cut).
QString WithNumber(QString text, int value)
{
    const QString digits = QString::number(value);
    for (qsizetype at; (at = text.indexOf(u'$')) >= 0;) {
        qsizetype run = at;
        while (run < text.size() && text[run] == u'$')
            ++run;
        text.replace(at, run - at, digits.rightJustified(run - at, u'0'));
    }
    return text;
}

// The last "$" gets the letter, every other one a "0".
QString WithLetter(QString text, QChar letter)
{
    const qsizetype last = text.lastIndexOf(u'$');
    if (last < 0)
        return text;
    text[last] = letter;
    return text.replace(u'$', u'0');
}

// The letter sequence skips the characters between "Z" and "a".
QChar NextLetter(QChar c, bool up)
{
    const char16_t next = c.unicode() + (up ? 1 : -1);
    if (up && next == u'Z' + 1)
        return u'a';
    if (!up && next == u'a' - 1)
        return u'Z';
    return QChar(next);
}

int Step(const TBatchTemplate& batch)
{
    return qMax(1, batch.Step);
}

} // namespace

qint64 BatchSize(const TBatchTemplate& batch)
{
    if (!batch.Template.contains(u'$'))
        return 1;
    if (batch.Letters) {
        qint64 count = 1;
        const bool up = batch.FromChar <= batch.ToChar;
        for (QChar c = batch.FromChar; c != batch.ToChar && count <= 60; c = NextLetter(c, up))
            ++count;
        return count;
    }
    return qAbs(qint64(batch.To) - batch.From) / Step(batch) + 1;
}

QStringList BatchURLs(const TBatchTemplate& batch)
{
    QStringList candidates;
    if (!batch.Template.contains(u'$')) {
        candidates << batch.Template;
    } else if (batch.Letters) {
        const bool up = batch.FromChar <= batch.ToChar;
        for (QChar c = batch.FromChar; up ? c <= batch.ToChar : c >= batch.ToChar; c = NextLetter(c, up))
            candidates << WithLetter(batch.Template, c);
    } else {
        const bool up = batch.From <= batch.To;
        const qint64 step = up ? Step(batch) : -Step(batch);
        for (qint64 v = batch.From; up ? v <= batch.To : v >= batch.To; v += step)
            candidates << WithNumber(batch.Template, int(v));
    }
    QStringList valid;
    for (const QString& url : candidates)
        if (TURL(url).Valid)
            valid << url;
    return valid;
}
