/*
 * Replaces Qt's word jump for Ctrl+Left and Ctrl+Right in one-line edit boxes with one that stops
 * at the parts of a URL. A filter on the application object sees the key presses, the two static
 * functions work out the target from the text, and the cursor is moved there by the difference.
 */
#include "mainwindow/UrlWordBreak.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

TUrlWordBreak::TUrlWordBreak(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

TUrlWordBreak::~TUrlWordBreak()
{
    qApp->removeEventFilter(this);
}

bool TUrlWordBreak::IsDelimiter(QChar c)
{
    const ushort code = c.unicode();
    return (code >= 32 && code <= 43) || (code >= 45 && code <= 47) || (code >= 58 && code <= 64) ||
           code == 92 || code == 94;
}

// A word starts after a separator that a non-separator follows; the separator just left of the cursor
// does not count, so that repeated jumps move on.
int TUrlWordBreak::WordLeft(const QString& text, int position)
{
    position = std::min(position, int(text.size()));
    for (int i = position - 2; i >= 1; --i)
        if (IsDelimiter(text[i]) && !IsDelimiter(text[i + 1]))
            return i + 1;
    return 0;
}

int TUrlWordBreak::WordRight(const QString& text, int position)
{
    for (int i = std::max(position, 0); i < int(text.size()) - 1; ++i)
        if (IsDelimiter(text[i]) && !IsDelimiter(text[i + 1]))
            return i + 1;
    return int(text.size());
}

bool TUrlWordBreak::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier) || (key->modifiers() & Qt::AltModifier) ||
        (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right))
        return false;
    // An editable combo box hands its keys to its edit part itself.
    QLineEdit* edit = qobject_cast<QLineEdit*>(watched);
    if (auto* combo = qobject_cast<QComboBox*>(watched))
        edit = combo->isEditable() ? combo->lineEdit() : nullptr;
    // Masked boxes keep Qt's own handling.
    if (!edit || edit->echoMode() != QLineEdit::Normal)
        return false;
    const int from = edit->cursorPosition();
    const bool mark = key->modifiers() & Qt::ShiftModifier;
    if (key->key() == Qt::Key_Left)
        edit->cursorBackward(mark, from - WordLeft(edit->text(), from));
    else
        edit->cursorForward(mark, WordRight(edit->text(), from) - from);
    // Swallows the key, or the edit box would add its own word jump.
    return true;
}
