/*
 * Installs an event filter on a button that sets its font bold on focus-in and back to plain on
 * focus-out.
 */
#include "mainwindow/BoldFocusedButton.h"

#include <QEvent>
#include <QPushButton>

namespace {

class TBoldFocusedButton : public QObject {
public:
    explicit TBoldFocusedButton(QPushButton* button) : QObject(button), Button(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Button && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            QFont font = Button->font();
            font.setBold(event->type() == QEvent::FocusIn);
            Button->setFont(font);
        }
        // False lets the button handle its own focus events as usual.
        return false;
    }

private:
    QPushButton* Button;
};

} // namespace

void BoldWhileFocused(QPushButton* button)
{
    // The button is the parent and deletes it.
    new TBoldFocusedButton(button);
}
