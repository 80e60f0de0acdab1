/*
 * Turns drags over a widget into drop data for its owner by filtering the widget's events. When a
 * drag enters, the target notes what the data offers; the moves and the drop then go by those
 * notes, so DragEntered must run before ProposedAction and Dropped. A dropped link is fetched by
 * DraggedLinkText, split by LinkInfoFromText into address and title, and passed to the owner's
 * handler.
 */
#include "core/LinkDropTarget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

namespace {

// Browsers put some link formats in UTF-16 and others in UTF-8; a text of one character followed by a
// zero byte is the wide form.
QString DecodeFormat(const QByteArray& bytes)
{
    // The bytes h, 0, t, 0 decode as the wide text "ht"; the bytes h, t go on to UTF-8 below.
    // Either way the text is cut at its first zero character, so a terminator never reaches the
    // address.
    if (bytes.size() >= 2 && bytes[1] == '\0') {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        QString text = utf16(bytes);
        const qsizetype end = text.indexOf(QChar(0));
        return end >= 0 ? text.left(end) : text;
    }
    QString text = QString::fromUtf8(bytes);
    const qsizetype end = text.indexOf(QChar(0));
    return end >= 0 ? text.left(end) : text;
}

QString FirstUriListEntry(const QString& list)
{
    for (const QString& line : list.split('\n')) {
        // Trimming also takes off the CR of a CR LF line end; lines starting with "#" are comments
        // in this format.
        const QString entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith('#'))
            return entry;
    }
    return {};
}

bool OffersLink(const QMimeData* data)
{
    return data && (data->hasFormat("text/x-moz-url") || data->hasFormat("_NETSCAPE_URL") || data->hasUrls());
}

} // namespace

TDragDropInfo LinkInfoFromText(const QString& text)
{
    TDragDropInfo info;
    const qsizetype lineFeed = text.indexOf('\n');
    if (lineFeed < 0) {
        info.URL = text.trimmed();
        return info;
    }
    info.URL = text.left(lineFeed).trimmed();
    QString rest = text.mid(lineFeed + 1);
    for (const char* marker : {"http://", "ftp://", ".gif", ".jpg", ".jpeg"})
        if (rest.contains(QLatin1String(marker)))
            return info;
    rest.remove('\n');
    rest.remove('\r');
    info.Description = rest.trimmed();
    return info;
}

QString DraggedLinkText(const QMimeData* data)
{
    if (!data)
        return {};
    // These formats can carry a title after the address, so they go first; a blank one falls
    // through to the next.
    for (const char* format : {"text/x-moz-url", "_NETSCAPE_URL"})
        if (data->hasFormat(format)) {
            const QString text = DecodeFormat(data->data(format));
            if (!text.trimmed().isEmpty())
                return text;
        }
    if (data->hasFormat("text/uri-list"))
        return FirstUriListEntry(DecodeFormat(data->data("text/uri-list")));
    if (data->hasUrls() && !data->urls().isEmpty())
        return data->urls().front().toString();
    return {};
}

TWidgetDropTarget::TWidgetDropTarget(QObject* receiver) : Window(receiver)
{
    // A widget's own property: this layer knows no widgets.
    Window->setProperty("acceptDrops", true);
    Window->installEventFilter(this);
    // The widget may go first: then there is nothing left to revoke.
    connect(Window, &QObject::destroyed, this, [this] { Window = nullptr; });
}

TWidgetDropTarget::~TWidgetDropTarget()
{
    RevokeAndFree();
}

// Detaches from the widget without deleting this object. A null Window marks it as detached, so
// the destructor can call this again without effect.
void TWidgetDropTarget::RevokeAndFree()
{
    if (!Window)
        return;
    Window->removeEventFilter(this);
    Window = nullptr;
}

bool TWidgetDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Window)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (event->type() == QEvent::DragEnter)
            DragEntered(drag->mimeData());
        const Qt::DropAction action = ProposedAction(drag->position().toPoint());
        if (action == Qt::IgnoreAction) {
            drag->ignore();
        } else {
            drag->setDropAction(action);
            drag->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        DragLeft();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The source is told of a copy even where a link action was shown during the drag.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The owner may close its window from the handler; nothing of this object is touched afterwards.
        Dropped(drop->mimeData());
        return true;
    }
    default:
        return false;
    }
}

TLinkDropTarget::TLinkDropTarget(QObject* window, TDropHandler onDrop, bool acceptTextAndHTML,
                                 TDragOverHandler onDragOver)
    : TWidgetDropTarget(window), AcceptTextAndHTML(acceptTextAndHTML), OnDrop(std::move(onDrop)),
      OnDragOver(std::move(onDragOver))
{
}

Qt::DropAction TLinkDropTarget::ProposedAction(const QPoint& position)
{
    Qt::DropAction action = Qt::IgnoreAction;
    if (HasURL)
        action = Qt::LinkAction;
    else if (AcceptTextAndHTML && HasText)
        action = Qt::CopyAction;
    // Called even while the action is still IgnoreAction, so the callback can allow a drag as well
    // as refuse it.
    if (OnDragOver)
        OnDragOver(position, action);
    return action;
}

void TLinkDropTarget::DragEntered(const QMimeData* data)
{
    HasURL = OffersLink(data);
    // A link that also comes as text counts only as a link.
    HasText = !HasURL && data->hasText();
}

void TLinkDropTarget::Dropped(const QMimeData* data)
{
    if (HasURL) {
        const QString text = DraggedLinkText(data);
        // A link format that decodes to nothing ends the drop without a call; it is not tried
        // again as text.
        if (!text.isEmpty())
            OnDrop(LinkInfoFromText(text));
        return;
    }
    if (!AcceptTextAndHTML || !HasText)
        return;
    TDragDropInfo info;
    if (data->hasHtml()) {
        info.Kind = TDragDropInfo::HTML;
        info.URL = data->html().trimmed();
        if (data->hasText())
            info.Description = data->text();
    } else if (data->hasText()) {
        info.Kind = TDragDropInfo::Text;
        info.URL = data->text().trimmed();
    } else {
        return;
    }
    OnDrop(info);
}

TMyDropTarget::TMyDropTarget(QObject* window, TDropHandler onDrop)
    : TWidgetDropTarget(window), OnDrop(std::move(onDrop))
{
}

void TMyDropTarget::DragEntered(const QMimeData* data)
{
    // Kept until the drag leaves or another enters; ProposedAction and Dropped both go by it.
    Accepting = data->hasText();
}

void TMyDropTarget::Dropped(const QMimeData* data)
{
    if (Accepting)
        OnDrop(data->text());
}
