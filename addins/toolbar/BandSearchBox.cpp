/*
 * Implements the toolbar's editable search box with its history, the category list beside it and
 * the jump to the search page. The host offers each key to TranslateKey, which either handles it
 * or declines with S_FALSE. Enter stores the text in the history and then calls SearchRequested.
 * The drop-down list mirrors the history kept by SearchHistory and is rebuilt only after a
 * successful write. Typed text is completed from that list, and dropped text replaces the content
 * and joins the history.
 */
#include "addins/toolbar/BandSearchBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

#include "addins/toolbar/BandPages.h"
#include "addins/toolbar/BandTexts.h"
#include "addins/toolbar/PortalSearch.h"
#include "platform/BrowserHost.h"
#include "platform/Registry.h"

namespace {

constexpr int SearchBoxWidth = 150;
constexpr int CategoryBoxWidth = 90;
constexpr int ListHeight = 130;
// Indexed by category number in CreateCategoryBox, so it needs at least SearchCategoryCount
// entries, in the order of the category texts.
const QStyle::StandardPixmap CategoryPictures[] = {QStyle::SP_FileIcon, QStyle::SP_ComputerIcon,
                                                   QStyle::SP_DriveHDIcon, QStyle::SP_MediaVolume,
                                                   QStyle::SP_DesktopIcon};

// End, Home, the arrows and Delete: the edit's own keys, which the browser would otherwise take.
bool IsEditingKey(int key)
{
    switch (key) {
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

bool IsClipboardKey(const QKeyEvent& key)
{
    // Only Ctrl is tested, so combinations with a further modifier, such as Ctrl+Shift+C, count as
    // well.
    return key.modifiers().testFlag(Qt::ControlModifier) &&
           (key.key() == Qt::Key_C || key.key() == Qt::Key_V || key.key() == Qt::Key_X);
}

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

CBandSearchBox::CBandSearchBox(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("SearchBox"));
    setEditable(true);
    // Qt would otherwise insert entered text into the list and complete it by itself; AddToHistory
    // and Complete do both here.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Turns a height in pixels into rows: with a font 16 high, 130 / 16 gives 8. The lower limit
    // of 1 prevents a division by zero.
    setMaxVisibleItems(ListHeight / qMax(1, fontMetrics().height()));
    setFixedWidth(SearchBoxWidth);
    setFocusPolicy(Qt::StrongFocus);
    lineEdit()->setMaxLength(MaxTextLength);
    lineEdit()->installEventFilter(this);
    lineEdit()->setAcceptDrops(true);
    // textEdited is sent for the user's edits but not for setText, so the text that Complete sets
    // does not start another completion.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) { Complete(typed); });
    // The list changes under the signal otherwise.
    connect(
        this, &QComboBox::textActivated, this, [this](const QString& text) { AddToHistory(text); },
        Qt::QueuedConnection);
    LoadHistory();
    // Filling an empty combo box selects its first entry; this undoes that, so the box starts
    // without text.
    setCurrentIndex(-1);
}

QString CBandSearchBox::HistoryKey()
{
    return SearchHistory::Key();
}

QStringList CBandSearchBox::History() const
{
    QStringList entries;
    for (int i = 0; i < count(); ++i)
        entries << itemText(i);
    return entries;
}

void CBandSearchBox::LoadHistory()
{
    addItems(SearchHistory::Read());
}

// A key that cannot be written leaves the list as it was.
void CBandSearchBox::AddToHistory(const QString& text)
{
    // Blank text is not recorded, though TranslateKey still reports it to SearchRequested.
    if (text.trimmed().isEmpty())
        return;
    const QStringList entries = SearchHistory::Added(History(), text);
    if (!SearchHistory::Write(entries))
        return;
    clear();
    addItems(entries);
    // clear() emptied the edit as well; selecting the first entry fills it again.
    setCurrentIndex(0);
}

// The completed tail stays selected, so that typing on replaces it.
void CBandSearchBox::Complete(const QString& typed)
{
    if (!CompletionAllowed || typed.isEmpty())
        return;
    // The match ignores case, so the entry's spelling replaces the typed one: "mo" becomes
    // "Moscow" if that is the entry.
    const int found = findText(typed, Qt::MatchStartsWith);
    if (found < 0)
        return;
    const QString entry = itemText(found);
    lineEdit()->setText(entry);
    // The negative length selects backwards from the end, which leaves the cursor behind the typed
    // part. For "mo" and "Moscow" the call is (6, -4): characters 2 to 5 are selected and the
    // cursor stands at 2.
    lineEdit()->setSelection(int(entry.size()), int(typed.size()) - int(entry.size()));
}

HRESULT CBandSearchBox::TranslateKey(QKeyEvent* message)
{
    if (!message)
        return S_FALSE;
    const bool release = message->type() == QEvent::KeyRelease;
    // Enter acts on its release; its press matches none of the tests below and goes back to the
    // host with S_FALSE.
    if (release && IsEnter(message->key())) {
        // Taken before AddToHistory, which rebuilds the list and resets the edit.
        const QString text = currentText().left(MaxTextLength);
        AddToHistory(text);
        if (SearchRequested)
            SearchRequested(text);
        return S_OK;
    }
    // Pressing Backspace switches completion off, and its release switches it on again for the
    // next typed letter. Other keys handled here leave it on.
    const bool backspace = message->key() == Qt::Key_Backspace;
    if (!backspace && !IsEditingKey(message->key()) && !IsClipboardKey(*message))
        return S_FALSE;
    // The edit change that Backspace makes must not complete the text again.
    CompletionAllowed = !(backspace && !release);
    // The edit gets its own copy, so whether it accepts the key does not mark the host's event.
    // The host is told S_OK either way.
    QKeyEvent copy(message->type(), message->key(), message->modifiers(), message->text(),
                   message->isAutoRepeat());
    QApplication::sendEvent(lineEdit(), &copy);
    return S_OK;
}

// The box holds the focus for its edit.
void CBandSearchBox::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    if (FocusChanged)
        FocusChanged(true);
}

void CBandSearchBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (FocusChanged)
        FocusChanged(false);
}

bool CBandSearchBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lineEdit())
        return QComboBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag-enter event derives from the drag-move event, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasText()) {
            // Copy is forced even where the source proposes a move, which could make it delete its
            // text after the drop.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop without text is swallowed too, so the edit never handles a drop itself and cannot
        // insert text at the cursor.
        if (!drop->mimeData()->hasText())
            return true;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        const QString text = drop->mimeData()->text().left(MaxTextLength);
        // Replaces the whole content. It does not count as typing, so no completion follows, and a
        // drop starts no search.
        setEditText(text);
        AddToHistory(text);
        return true;
    }
    default:
        break;
    }
    return QComboBox::eventFilter(watched, event);
}

QComboBox* CreateCategoryBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("CategoryBox"));
    box->setFixedWidth(CategoryBoxWidth);
    box->setFocusPolicy(Qt::StrongFocus);
    // The index of an item is its category number, so the order must not change and no entry may
    // be left out. The texts are looked up by consecutive ids from FirstCategory on.
    for (int i = 0; i < SearchCategoryCount; ++i)
        box->addItem(box->style()->standardIcon(CategoryPictures[i]),
                     BandTexts::Text(BandTexts::FirstCategory + i));
    box->setCurrentIndex(0);
    return box;
}

void NavigatePortalSearch(IWebBrowser2* browser, const QString& text, int category)
{
    if (!browser)
        return;
    // Happens for an empty text as well, so an empty search just stops the page that is loading.
    browser->Stop();
    if (!text.isEmpty())
        browser->Navigate(PortalSearchAddress(text, category));
}
