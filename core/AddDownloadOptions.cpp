#include "core/AddDownloadOptions.h"

#include "core/XMLFunc.h"

#include <QStringList>

namespace {

int NumberOr(const QString& value, int fallback)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok ? number : fallback;
}

// Stores a non-empty element into a text field.
void TakeText(const QString& text, const char* tag, QString& field)
{
    const QString value = XmlTagValue(text, QLatin1String(tag));
    if (!value.isEmpty())
        field = value;
}

template <typename T> void TakeNumber(const QString& text, const char* tag, T& field, int fallback)
{
    const QString value = XmlTagValue(text, QLatin1String(tag));
    if (!value.isEmpty())
        field = T(NumberOr(value, fallback));
}

QString JoinedMirrors(const QString& text)
{
    QString joined;
    for (int n = 1; n <= 10; ++n) {
        const QString value = XmlTagValue(text, QStringLiteral("mirror%1").arg(n));
        if (value.isEmpty())
            break;
        joined += value + QStringLiteral("\r\n");
    }
    return joined.trimmed();
}

QString WithoutBrackets(QString value)
{
    value.remove(QLatin1Char('<'));
    value.remove(QLatin1Char('>'));
    return value;
}

} // namespace

void ParseAddDownloadOptions(const QString& text, TAddDownloadOptions& options)
{
    if (text.isEmpty())
        return;
    if (options.URL.isEmpty())
        TakeText(text, "url", options.URL);
    TakeText(text, "referer", options.Referer);
    TakeNumber(text, "category", options.Category, 1);
    TakeText(text, "description", options.Description);
    TakeText(text, "savepath", options.SavePath);
    TakeText(text, "filename", options.FileName);
    TakeText(text, "user", options.User);
    TakeText(text, "password", options.Password);
    TakeNumber(text, "sectionslimit", options.SectionsLimit, 0);
    TakeNumber(text, "priority", options.Priority, -1);
    TakeText(text, "cookies", options.Cookies);
    TakeText(text, "post", options.Post);
    TakeNumber(text, "hidden", options.Hidden, 0);
    TakeNumber(text, "start", options.Start, 1);
    TakeNumber(text, "did", options.DID, 0);
    const QString mirrors = JoinedMirrors(text);
    if (!mirrors.isEmpty())
        options.Mirrors = mirrors;
}

QString BuildLinkOptionsText(const QString& url, const QString& referer, const QString& cookies,
                             const QString& description, const QString& mirrors)
{
    QString text =
        "<url>" + WithoutBrackets(url) + "</url><referer>" + WithoutBrackets(referer) + "</referer>";
    if (!cookies.isEmpty())
        text += "<cookies>" + WithoutBrackets(cookies) + "</cookies>";
    if (!description.isEmpty())
        text += "<description>" + WithoutBrackets(description) + "</description>";
    const QStringList links = mirrors.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int n = 1; n <= 10 && n <= links.size(); ++n)
        text += QStringLiteral("<mirror%1>%2</mirror%1>").arg(n).arg(WithoutBrackets(links[n - 1]));
    return text;
}
