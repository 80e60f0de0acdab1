#pragma once

#include <QString>
#include <QStringList>

// Rules of "referers.txt": the first rule whose URL part occurs in a link gives the Referer to send.
class TRefererList {
public:
    explicit TRefererList(const QString& fileName);

    // Replaces `referer` when a rule applies; otherwise leaves it as it is.
    void GetReferer(const QString& url, QString& referer) const;
    int Count() const { return int(URLParts.size()); }

private:
    void ParseLine(const QString& line);

    QStringList URLParts;
    QStringList Templates;
};
