#pragma once

// Answers the message boxes the code under test opens: each answer waits for the next modal window,
// records its caption and text, and clicks the button with the given object name (or leaves it alone).

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "support/InputEvents.h"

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

// One modal window expected next: its object name, a look at it, and the button that answers it (none:
// the look answers).
struct TModalStep {
    QString Window;
    QString Button;
    std::function<void(QWidget*)> Look = {};
};

// Answers the modal windows in turn, each with a mouse click on its button; the names of the windows met go
// to `met`. The first window is waited for during `firstAttempts` polls of 5 ms or more.
inline void FollowModals(QList<TModalStep> steps, QStringList* met, int firstAttempts = 400)
{
    if (steps.isEmpty())
        return;
    OnNextModal(
        [steps, met](QWidget* window) mutable {
            const TModalStep step = steps.takeFirst();
            *met << window->objectName();
            if (window->objectName() != step.Window)
                return; // the test fails on `met`; the window stays for its own time-out
            if (step.Look)
                step.Look(window);
            // The next answer waits before the click, which may open the next window at once.
            FollowModals(steps, met);
            // An empty name would match any button: such a step answers in its look.
            if (step.Button.isEmpty())
                return;
            if (auto* button = window->findChild<QAbstractButton*>(step.Button))
                InputEvents::Click(button);
        },
        nullptr, firstAttempts);
}

// The folder a test saves its screenshots in (beside the test executable, never committed).
inline QString ScreenshotPath(const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + name + ".png";
}
