#pragma once

// One reply header of an HTTP server, parsed once into its status code and its fields, and the verdicts
// the reply analysis hands back to a section worker.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// What the reply analysis tells the worker to do next. Where the status code itself is the answer it is
// carried as it stands (the named codes below, or an error code the analysis has already acted on); the
// verdicts 0, 666, 667 and 777 keep the numbers that logs and the error count show.
enum class TReplyVerdict : int {
    Stopped = 0,        // the reply was ignored and the worker stopped
    WholeFile = 200,    // the body is the whole file from its first byte
    Accepted = 206,     // the body is data of the worker's section
    NtlmStep = 407,     // an NTLM step is due
    AsHTTP10 = 505,     // send the request again as HTTP/1.0
    Retry = 666,        // not usable now: reconnect after the pause
    IgnoreErrors = 667, // error-ignoring mode: reconnect after the pause
    Handled = 777,      // the analysis acted itself (asked, paused, stopped or restarted the download)
};

constexpr TReplyVerdict StatusVerdict(int status)
{
    return static_cast<TReplyVerdict>(status);
}

constexpr int VerdictCode(TReplyVerdict verdict)
{
    return static_cast<int>(verdict);
}

class THTTPReplyHeader {
public:
    THTTPReplyHeader() = default;
    // `raw` is the header as received, status line first (a header without one has fields only).
    explicit THTTPReplyHeader(const QByteArray& raw);

    const QByteArray& Raw() const { return RawText; }
    // The header as text for the log (every byte one character).
    QString Text() const { return QString::fromLatin1(RawText); }
    // The three digits after the protocol version; -1 without a status line.
    int Status() const { return StatusValue; }
    // "\r\n", "\n" or "\r": the first of them the header holds, "\r\n" when it holds none.
    const QString& LineBreak() const { return Break; }

    // The trimmed value of the first field of that name (compared without case); empty when absent.
    // Bytes that are valid UTF-8 are read as UTF-8, any other value byte by byte.
    QString Value(QStringView name) const;
    bool Has(QStringView name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    // As Value, but only a field whose name has exactly this case counts.
    QString ExactValue(QStringView name) const;
    // Whether the value of the field holds `word` (without case).
    bool ValueHas(QStringView name, QStringView word) const;
    // A search in the whole lower-cased header, for the rules that look for words anywhere in it.
    bool Contains(QStringView lowerText) const { return Lower.contains(lowerText); }
    // The first byte position of a Content-Range "bytes A-B/T" value (A); -1 when there is none or A is no
    // number.
    qint64 RangeStart() const;

private:
    struct TField {
        QString Name;
        QString Value;
    };
    const TField* Find(QStringView name, Qt::CaseSensitivity cs) const;

    QByteArray RawText;
    QString Lower;
    QString Break = QStringLiteral("\r\n");
    int StatusValue = -1;
    QList<TField> Fields;
};

// The three digits after the protocol version of a status line; -1 when the header starts with no status
// line.
int HTTPStatusCode(const QByteArray& header);
