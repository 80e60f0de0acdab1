#pragma once

// Answers the message boxes the code under test opens: each answer waits for the next modal window,
// records its caption and text, and clicks the button with the given object name (or leaves it alone).

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

struct TSeenBox {
    QString Title;
    QString Text;
    QStringList Buttons; // captions of the visible buttons, left to right
};

// The visible buttons of a box, left to right.
inline QList<QPushButton*> VisibleButtons(QWidget* box)
{
    QList<QPushButton*> shown;
    for (QPushButton* button : box->findChildren<QPushButton*>())
        if (!button->isHidden())
            shown << button;
    std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return shown;
}

inline TSeenBox Describe(QWidget* box)
{
    TSeenBox seen{box->windowTitle(), {}, {}};
    if (auto* label = box->findChild<QLabel*>("InfoLabel"))
        seen.Text = label->text();
    for (QPushButton* button : VisibleButtons(box))
        seen.Buttons << button->text();
    return seen;
}

// Waits (on the event loop) for a modal box, then runs `act` on it; the record goes to `seen`.
// An answer that may lapse unused (a question expected not to come) is given a `context` that goes
// before `seen` does: its polls end with it, instead of answering a later test's box into a list
// that no longer exists.
inline void OnNextModal(std::function<void(QWidget*)> act, QList<TSeenBox>* seen = nullptr,
                        int attempts = 400, QObject* context = nullptr)
{
    QTimer::singleShot(5, context ? context : qApp, [act, seen, attempts, context] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible()) {
            if (attempts > 0)
                OnNextModal(act, seen, attempts - 1, context);
            return;
        }
        if (seen)
            *seen << Describe(box);
        act(box);
    });
}

inline void ClickOnNextModal(const QString& buttonName, QList<TSeenBox>* seen = nullptr)
{
    OnNextModal(
        [buttonName](QWidget* box) {
            if (auto* button = box->findChild<QPushButton*>(buttonName))
                button->click();
        },
        seen);
}

// Clicks the visible button of that caption on the next modal box.
inline void ClickCaptionOnNextModal(const QString& caption, QList<TSeenBox>* seen = nullptr)
{
    OnNextModal(
        [caption](QWidget* box) {
            for (QPushButton* button : VisibleButtons(box))
                if (button->text() == caption)
                    button->click();
        },
        seen);
}

// The folder a test saves its screenshots in (beside the test executable, never committed).
inline QString ScreenshotPath(const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + name + ".png";
}
