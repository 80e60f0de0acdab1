#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QProgressBar;

// A small stay-on-top window with a line of text and a bar, shown while a long piece of work runs on the
// event loop (a large folder listing, a large list of links). The caller prepares it, shows it, reports
// progress now and then (letting the event loop run so that it repaints) and frees it at the end.
class TProgressForm : public QWidget {
    Q_OBJECT
public:
    // With an owner the window stays above it and is minimised with it.
    explicit TProgressForm(QWidget* owner = nullptr);

    // With `countDown` the positions reported are the amount of work left.
    void Prepare(const QString& caption, const QString& text, bool countDown, int maximum);
    void SetProgress(int value);
    // The current skin's colour of progress (invalid: the style's), for the windows made from now on.
    static void SetSkinBarColor(const QColor& color);

    QLabel* ProgressLabel;
    QProgressBar* ProgressBar;
    bool CountDown = false;

protected:
    void showEvent(QShowEvent* event) override;
};
