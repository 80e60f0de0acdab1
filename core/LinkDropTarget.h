#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QMimeData;

// What one drop delivered.
struct TDragDropInfo {
    enum : int { Link = -1, Text = 1, HTML = 2 };
    QString URL;         // the link, or the dropped text or HTML, trimmed
    QString Description; // the title that came with a link, or for HTML the plain text of the same drop
    int Kind = Link;
};

// A link's drop info from the text of a link format: the first line is the link; a second part that holds
// no further address or picture becomes the description with its line breaks removed.
TDragDropInfo LinkInfoFromText(const QString& text);
// The link a drag offers (the desktop's URL formats: text/x-moz-url, _NETSCAPE_URL, text/uri-list);
// empty when it offers none.
QString DraggedLinkText(const QMimeData* data);

// A widget registered as a drop target until the target is revoked or the widget goes. The receiver is
// the widget that gets the drag events: for a scroll area (a list, a memo) its viewport. It is made to
// accept drops.
class TWidgetDropTarget : public QObject {
public:
    ~TWidgetDropTarget() override;
    void RevokeAndFree();

protected:
    explicit TWidgetDropTarget(QObject* receiver);
    // Every drag runs the same course; the kinds of target differ in what they take.
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void DragEntered(const QMimeData* data) = 0;
    // The action a drag at that place is offered; Qt::IgnoreAction refuses it.
    virtual Qt::DropAction ProposedAction(const QPoint& position) = 0;
    virtual void DragLeft() = 0;
    virtual void Dropped(const QMimeData* data) = 0;

    QObject* Window = nullptr;
};

// Makes one widget a drop target for links and, when asked, for HTML and plain text. The owner gets a
// TDragDropInfo per drop; an optional drag-over callback may change the proposed action (Qt::IgnoreAction
// refuses). The target ends with its owner's widget or with RevokeAndFree.
class TLinkDropTarget : public TWidgetDropTarget {
public:
    using TDropHandler = std::function<void(const TDragDropInfo&)>;
    using TDragOverHandler = std::function<void(const QPoint& position, Qt::DropAction& action)>;

    TLinkDropTarget(QObject* window, TDropHandler onDrop, bool acceptTextAndHTML,
                    TDragOverHandler onDragOver = {});

    bool AcceptTextAndHTML = false;
    bool HasURL = false;
    bool HasText = false;

private:
    void DragEntered(const QMimeData* data) override;
    Qt::DropAction ProposedAction(const QPoint& position) override;
    void DragLeft() override { HasURL = false; }
    void Dropped(const QMimeData* data) override;

    TDropHandler OnDrop;
    TDragOverHandler OnDragOver;
};

// Makes one widget a drop target for plain text (the description box): the owner gets the text of
// each drop.
class TMyDropTarget : public TWidgetDropTarget {
public:
    using TDropHandler = std::function<void(const QString& text)>;
    TMyDropTarget(QObject* window, TDropHandler onDrop);

    bool Accepting = false;

private:
    void DragEntered(const QMimeData* data) override;
    Qt::DropAction ProposedAction(const QPoint&) override
    {
        return Accepting ? Qt::CopyAction : Qt::IgnoreAction;
    }
    void DragLeft() override { Accepting = false; }
    void Dropped(const QMimeData* data) override;

    TDropHandler OnDrop;
};
