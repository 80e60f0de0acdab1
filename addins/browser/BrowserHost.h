#pragma once

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "addins/common/CatchRules.h"
#include "addins/common/LinkHandOff.h"

class TMessageWindow;

// The program's side of the browser extension, in the small program the browser starts for it: the
// extension asks it whether a download is the program's (by the program's own rules), hands links and
// lists over through it, reads and changes the toolbar button's settings, and hears from it the
// program's speed samples and changes of state. Everything a message carries is checked before it can
// reach the program.
class TBrowserHost : public QObject {
    Q_OBJECT
public:
    // Sends a message to the extension.
    using TSend = std::function<void(const QJsonObject& message)>;

    explicit TBrowserHost(TSend send, QObject* parent = nullptr);
    ~TBrowserHost() override;

    // Whether the browser started the host for the program's own extension: Chromium names the
    // extension's origin as the first argument, Firefox the add-on id as the second.
    static bool IsOwnExtension(const QStringList& arguments);

    // Answers one message of the extension; the answer carries the message's "id".
    QJsonObject Handle(const QJsonObject& message);

    // The starter of the program and the waits of the hand-off; tests replace them.
    TLinkHandOff& HandOff() { return LinkHandOff; }

private:
    QJsonObject Download(const QJsonObject& message);
    QJsonObject Link(const QJsonObject& message);
    QJsonObject Links(const QJsonObject& message);
    QJsonObject Command(const QJsonObject& message);
    QJsonObject Search(const QJsonObject& message);
    QJsonObject State() const;
    // Keeps the notice window in the program's list of toolbars, so that samples keep coming after the
    // program started again.
    void Announce();
    qint64 Notice(quint32 message, qint64 code, qint64 value);

    TSend Send;
    TCatchRules Rules;
    TLinkHandOff LinkHandOff;
    std::unique_ptr<TMessageWindow> NoticeWindow;
    QTimer AnnounceTimer;
};
