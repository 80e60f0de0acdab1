/*
 * Fills the template of the Flash player page and picks the player's size from the source link.
 * Each value is escaped for the place where it will stand, script string or markup, before it
 * enters the page. The finished text is then put together in one pass from template pieces and
 * values.
 */
#include "mainwindow/portal/FlvPlayerPage.h"

#include <QHash>
#include <QRegularExpression>

QSize FlvPlayerSize(const QString& sourceURL)
{
    if (sourceURL.contains(QLatin1String("&fmt=18")))
        return {853, 500};
    if (sourceURL.contains(QLatin1String("&fmt=22")))
        return {1280, 740};
    return {640, 380};
}

QString FlvScriptValue(const QString& value)
{
    QString result;
    for (const QChar c : value) {
        // The backslash has its own branch, so the backslashes that the "\x" escapes add are not
        // doubled. A quote becomes \x22 and a line feed \x0A; two digits are enough, as the
        // escaped characters all lie below 0x80.
        if (c == '\\')
            result += QLatin1String("\\\\");
        else if (c == '"' || c == '\'' || c == '<' || c == '>' || c == '&' || c.unicode() < 0x20)
            result += QString::asprintf("\\x%02X", c.unicode());
        else
            result += c;
    }
    return result;
}

QString FlvMarkupValue(const QString& value)
{
    QString result;
    for (const QChar c : value) {
        if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '\\')
            result += QStringLiteral("&#%1;").arg(c.unicode());
        else if (c.unicode() >= 0x20)
            result += c;
    }
    return result;
}

QString FillFlvPlayerPage(const QString& pageTemplate, const QString& programFolder, const QString& videoPath,
                          const QString& title, int width, int height)
{
    const QHash<QString, QString> values = {
        {"SWFOBJ_FN_PAR", FlvMarkupValue("file://" + programFolder + "swfobject.js")},
        {"FILE_NAME_IMG_PAR", FlvScriptValue(programFolder + "playflvimg.jpg")},
        {"FILE_NAME_PAR", FlvScriptValue(videoPath)},
        {"PLAYER_FN_PAR", "file://" + FlvScriptValue(programFolder + "flvplayer.swf")},
        {"WIDTH_PAR", QString::number(width)},
        {"HEIGHT_PAR", QString::number(height)},
        {"TITLE_PAR", FlvMarkupValue(title)},
    };
    // One pass over the template, so that a filled value which happens to hold a placeholder's name is
    // never replaced again.
    static const QRegularExpression placeholder(
        "SWFOBJ_FN_PAR|FILE_NAME_IMG_PAR|FILE_NAME_PAR|PLAYER_FN_PAR|WIDTH_PAR|HEIGHT_PAR|TITLE_PAR");
    QString page;
    // End of the last placeholder copied. For "a WIDTH_PAR b" with width 640, the loop adds "a "
    // and "640", and the rest from position 11 follows at the end.
    qsizetype done = 0;
    for (auto it = placeholder.globalMatch(pageTemplate); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        page += pageTemplate.mid(done, match.capturedStart() - done) + values.value(match.captured());
        done = match.capturedEnd();
    }
    return page + pageTemplate.mid(done);
}
