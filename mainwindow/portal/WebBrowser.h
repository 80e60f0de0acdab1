#pragma once

#include <QByteArray>
#include <QList>
#include <QTextBrowser>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The program's small web view: pages fetched over HTTP or HTTPS (certificates checked) and shown as rich
// text. Nothing of a page runs: scripts, plug-ins and forms are not carried out, pictures and style
// sheets are not fetched, and only http and https addresses load. It keeps its own back and forward list
// and tells its owner what a browser control would: status text, progress, the back and forward states,
// the title, each navigation before it starts (which the owner may cancel) and the finished document.
class TWebBrowser : public QTextBrowser {
    Q_OBJECT
public:
    // Commands of CommandStateChange, as a browser control numbers them.
    enum { CommandUpdate = -1, CommandForward = 1, CommandBack = 2 };

    explicit TWebBrowser(QWidget* parent = nullptr);
    ~TWebBrowser() override;

    // Loads a page. `headers` holds extra request lines, each "Name: value" and CR LF; a non-empty
    // `postData` makes the request a POST with that body. Pages are never read from or kept in a cache.
    void Navigate(const QString& url, const QString& headers = {}, const QByteArray& postData = {});
    void GoBack();
    void GoForward();
    void Refresh();
    void Stop();
    bool Busy() const { return Reply != nullptr; }
    // The address of the page shown (after redirects); empty before the first page.
    QString LocationURL() const;
    QString LocationName() const { return Title; }

    // Asked before every navigation, the program's own and the user's clicks and redirects alike; setting
    // `cancel` keeps the current page.
    std::function<void(const QString& url, bool& cancel)> BeforeNavigate;

    // The largest page shown; a longer answer is cut off there.
    static constexpr qint64 MaxPageBytes = 8 << 20;

signals:
    void StatusTextChange(const QString& text);
    void ProgressChange(qint64 progress, qint64 progressMax);
    void CommandStateChange(int command, bool enabled);
    void TitleChange(const QString& title);
    void DocumentComplete(const QString& url);

protected:
    // No resource of a page is fetched: a picture or style sheet from outside shows as nothing.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    struct TEntry {
        QUrl URL;
        QByteArray Headers;
        QByteArray PostData;
    };
    QNetworkAccessManager* Network = nullptr;
    QNetworkReply* Reply = nullptr;
    QByteArray Body;
    QList<TEntry> Entries;
    int Current = -1;
    TEntry Pending;
    int PendingIndex = -1; // the history place the pending load goes to; -1 a new entry
    QString Title;

    static bool IsWebAddress(const QUrl& url);
    bool Allowed(const QUrl& url);
    void Load(const TEntry& entry, int historyIndex);
    void ReplyRedirected(const QUrl& url);
    void ReplyFinished();
    void ShowAnswer(QNetworkReply& reply);
    void ShowError(const QUrl& url, const QString& error);
    void EnterHistory(const QUrl& finalURL);
    void LinkClicked(const QUrl& link);
    void ReportCommandStates();
};
