/*
 * Forms the address of the news list, reads its answer line by line into an ID and headlines, and
 * shortens those headlines to a balloon's text with a display time. The three functions share no
 * state.
 */
#include "mainwindow/portal/PortalNews.h"

#include <QRegularExpression>

#include "core/XMLFunc.h"

namespace {
constexpr int MaxBalloonHeadlines = 5;
constexpr int MaxBalloonText = 256;
} // namespace

QString PortalNewsURL(const QString& portalRoot, const QString& lastNewsID)
{
    // Text that is no number, or one below 1, asks from 0: "abc" gives "/news/kv/0.news".
    bool ok = false;
    const int id = lastNewsID.trimmed().toInt(&ok);
    return portalRoot + "/news/kv/" + QString::number(ok && id > 0 ? id : 0) + ".news";
}

TPortalNews ReadPortalNews(const QString& text)
{
    TPortalNews news;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (int index = 0; index < lines.size(); ++index) {
        bool ok = false;
        const int id = XmlTagValue(lines[index], QStringLiteral("id")).trimmed().toInt(&ok);
        if (!ok || id <= 0)
            continue;
        if (index == 0)
            news.NewestID = id;
        const QString header = XmlTagValue(lines[index], QStringLiteral("header")).trimmed();
        if (!header.isEmpty())
            news.Headlines << header;
    }
    return news;
}

QString PortalNewsBalloonText(const QStringList& headlines, int& seconds)
{
    QString text;
    int shown = 0;
    for (const QString& headline : headlines) {
        if (shown == MaxBalloonHeadlines || text.size() + headline.size() > MaxBalloonText)
            break;
        text += "- " + headline + "\r\n";
        ++shown;
    }
    // Three shown headlines give 10 + 6 * 2 = 22 seconds; with none shown, max keeps it at 10
    // instead of 4.
    seconds = 10 + 6 * std::max(0, shown - 1);
    return text.trimmed();
}
