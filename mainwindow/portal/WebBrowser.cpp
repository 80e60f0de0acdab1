/*
 * Fetches web pages itself and hands the finished text to QTextBrowser for display, with its own
 * history. Navigate, GoBack and GoForward ask Allowed and then call Load, which stops a running
 * request and keeps the new one in Pending. Data gathers in Body until ReplyFinished shows it,
 * enters Pending into the history and emits the title, command states and completion. One request
 * runs at a time: Reply is null when none does.
 */
#include "mainwindow/portal/WebBrowser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTextDocument>

namespace {

constexpr int MaxRedirects = 10;

QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The page's text in the character set its header or its own meta line names; UTF-8 otherwise.
QString DecodedPage(const QByteArray& body, const QByteArray& contentType)
{
    const int at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray name = contentType.mid(at + 8).trimmed();
        name = name.left(name.indexOf(';') < 0 ? name.size() : name.indexOf(';')).replace('"', "");
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    return decoder.isValid() ? QString(decoder.decode(body)) : QString::fromUtf8(body);
}

} // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QTextBrowser(parent), Network(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("PortalBrowser"));
    // QTextBrowser must not follow links on its own; clicks arrive through anchorClicked and take
    // the way through LinkClicked and Navigate.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // With this policy a redirect waits until redirectAllowed is emitted, which ReplyRedirected
    // does after its checks.
    Network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    connect(this, &QTextBrowser::anchorClicked, this, &TWebBrowser::LinkClicked);
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this, [this](const QUrl& link) {
        // The link is empty when the mouse leaves it, which clears the status text.
        emit StatusTextChange(link.isEmpty() ? QString() : QUrl(LocationURL()).resolved(link).toString());
    });
}

TWebBrowser::~TWebBrowser()
{
    if (Reply) {
        // Disconnecting comes first because abort emits finished, which would run ReplyFinished on
        // an object being destroyed.
        Reply->disconnect(this);
        Reply->abort();
        Reply->deleteLater();
    }
}

QString TWebBrowser::LocationURL() const
{
    return Current >= 0 ? Entries[Current].URL.toString() : QString();
}

QVariant TWebBrowser::loadResource(int /*type*/, const QUrl& /*name*/)
{
    // Nothing is supplied for images or style sheets that a page names, so the base class does not
    // look for them among local files.
    return {};
}

bool TWebBrowser::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

// Only web pages load here; everything else (a file, a script address, another program's scheme) is
// refused before the owner hears of it.
bool TWebBrowser::Allowed(const QUrl& url)
{
    if (!IsWebAddress(url)) {
        emit StatusTextChange(tr("Only http and https pages open here: %1").arg(url.toString()));
        return false;
    }
    // Without a BeforeNavigate handler every web address goes ahead; a handler that sets cancel
    // takes the address over.
    bool cancel = false;
    if (BeforeNavigate)
        BeforeNavigate(url.toString(), cancel);
    return !cancel;
}

void TWebBrowser::Navigate(const QString& url, const QString& headers, const QByteArray& postData)
{
    QUrl target(url);
    if (target.path().isEmpty())
        target.setPath(QStringLiteral("/"));
    // The index -1 asks for a new history entry instead of the reuse of an old one.
    if (Allowed(target))
        Load({target, headers.toLatin1(), postData}, -1);
}

void TWebBrowser::GoBack()
{
    // Current is not moved here but in EnterHistory once the load ends, so a stopped step back
    // leaves the position unchanged.
    if (Current > 0 && Allowed(Entries[Current - 1].URL))
        Load(Entries[Current - 1], Current - 1);
}

void TWebBrowser::GoForward()
{
    if (Current + 1 < Entries.size() && Allowed(Entries[Current + 1].URL))
        Load(Entries[Current + 1], Current + 1);
}

void TWebBrowser::Refresh()
{
    // Loads the entry again without asking the owner, and with its POST data if it has any.
    if (Current >= 0)
        Load(Entries[Current], Current);
}

void TWebBrowser::Stop()
{
    if (!Reply)
        return;
    // Reply is cleared and disconnected before the abort, so that ReplyFinished does not run for a
    // page that was given up.
    QNetworkReply* reply = Reply;
    Reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    emit StatusTextChange(QString());
    emit CommandStateChange(CommandUpdate, false);
}

void TWebBrowser::Load(const TEntry& entry, int historyIndex)
{
    Stop();
    Pending = entry;
    PendingIndex = historyIndex;
    Body.clear();
    QNetworkRequest request(entry.URL);
    // Each load goes to the network, and its answer is not stored in a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    // Headers come one a line; trimming removes the CR of a CR LF pair, and a line without a name
    // before its colon is skipped.
    for (const QByteArray& line : entry.Headers.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.setRawHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    Reply = entry.PostData.isEmpty() ? Network->get(request) : Network->post(request, entry.PostData);
    connect(Reply, &QNetworkReply::redirected, this, &TWebBrowser::ReplyRedirected);
    connect(Reply, &QNetworkReply::downloadProgress, this, &TWebBrowser::ProgressChange);
    connect(Reply, &QNetworkReply::readyRead, this, [this] {
        // Reading no more than the remaining room keeps Body within MaxPageBytes. At the limit,
        // abort leads to ReplyFinished, which recognises the cut by the size.
        Body += Reply->read(MaxPageBytes - Body.size());
        if (Body.size() >= MaxPageBytes)
            Reply->abort(); // shown as far as it came
    });
    connect(Reply, &QNetworkReply::finished, this, &TWebBrowser::ReplyFinished);
    emit StatusTextChange(entry.URL.toString());
    emit CommandStateChange(CommandUpdate, true);
}

// A redirect is a navigation of its own: to a web page only, and the owner may take it (a file to
// download) instead.
void TWebBrowser::ReplyRedirected(const QUrl& url)
{
    const QUrl target = Pending.URL.resolved(url);
    if (!Allowed(target)) {
        Stop();
        return;
    }
    // Kept so that a further relative redirect is resolved against this address and the history
    // gets the final one.
    Pending.URL = target;
    // A POST answered by a redirect is fetched again with GET, as browsers do.
    Pending.PostData.clear();
    emit Reply->redirectAllowed();
}

void TWebBrowser::ReplyFinished()
{
    // Cleared before any signal goes out, so that a handler which navigates does not stop this
    // finished reply.
    QNetworkReply* reply = Reply;
    Reply = nullptr;
    reply->deleteLater();
    const bool cut = Body.size() >= MaxPageBytes;
    // The error page is for requests without any HTTP answer. A 404 has a status and shows the
    // server's own page, and a page cut at the limit is shown despite the error from its abort.
    if (reply->error() != QNetworkReply::NoError && !cut &&
        !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        ShowError(Pending.URL, reply->errorString());
    else
        ShowAnswer(*reply);
    // The history comes before the signals, so that LocationURL already names the new page in
    // their handlers. Failed pages are entered too.
    EnterHistory(Pending.URL);
    Title = document()->metaInformation(QTextDocument::DocumentTitle).trimmed();
    emit TitleChange(Title);
    emit StatusTextChange(QString());
    ReportCommandStates();
    emit DocumentComplete(Pending.URL.toString());
}

// An error answer of the server is its own page; a body that is no text is named, not shown.
void TWebBrowser::ShowAnswer(QNetworkReply& reply)
{
    const QByteArray type = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QByteArray lower = type.toLower();
    // An answer that names no type is taken as HTML.
    if (lower.isEmpty() || lower.contains("html"))
        setHtml(DecodedPage(Body, type));
    else if (lower.startsWith("text/"))
        setPlainText(DecodedPage(Body, type));
    else
        setHtml("<html><head><title>" + Escaped(Pending.URL.fileName()) + "</title></head><body><p>" +
                Escaped(Pending.URL.toString()) + "</p><p>" + Escaped(QString::fromLatin1(type)) +
                "</p></body></html>");
}

void TWebBrowser::ShowError(const QUrl& url, const QString& error)
{
    // The address and the error text are escaped so that characters such as "<" are shown and not
    // read as markup.
    setHtml("<html><head><title>" + tr("The page cannot be shown") + "</title></head><body><h3>" +
            tr("The page cannot be shown") + "</h3><p>" + Escaped(url.toString()) + "</p><p>" +
            Escaped(error) + "</p></body></html>");
}

void TWebBrowser::EnterHistory(const QUrl& finalURL)
{
    TEntry entry = Pending;
    entry.URL = finalURL;
    // Going back, forward or refreshing overwrites the entry in place, which also records a
    // redirected address.
    if (PendingIndex >= 0 && PendingIndex < Entries.size()) {
        Current = PendingIndex;
        Entries[Current] = entry;
        return;
    }
    // A new page drops the entries ahead: with four entries and Current at 1, entries 2 and 3 go
    // and the new one becomes number 2.
    while (Entries.size() > Current + 1)
        Entries.removeLast();
    Entries.append(entry);
    Current = Entries.size() - 1;
}

void TWebBrowser::LinkClicked(const QUrl& link)
{
    const QUrl target = QUrl(LocationURL()).resolved(link);
    // A link that differs from the current page just by its part after "#" scrolls there without
    // loading or a history entry.
    if (target.matches(QUrl(LocationURL()), QUrl::RemoveFragment) && target.hasFragment()) {
        scrollToAnchor(target.fragment());
        return;
    }
    Navigate(target.toString());
}

void TWebBrowser::ReportCommandStates()
{
    emit CommandStateChange(CommandForward, Current + 1 < Entries.size());
    emit CommandStateChange(CommandBack, Current > 0);
    // False marks the end of the load that Load announced with true.
    emit CommandStateChange(CommandUpdate, false);
}
