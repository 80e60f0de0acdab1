#pragma once

#include <QObject>
#include <QString>

// Ctrl+Left and Ctrl+Right in the program's one-line edit boxes (combo boxes' too) jump between the parts
// of a URL: a word ends after a run of separators (blank, "!" to "+", "-" to "/", ":" to "@", backslash,
// caret); commas, letters, digits, brackets and "_" belong to words. Shift extends the selection as usual.
class TUrlWordBreak : public QObject {
    Q_OBJECT
public:
    // Watches every widget of the application from now on; `parent` owns it.
    explicit TUrlWordBreak(QObject* parent);
    ~TUrlWordBreak() override;

    static bool IsDelimiter(QChar c);
    // The cursor position after a word jump from `position`, to the left or to the right.
    static int WordLeft(const QString& text, int position);
    static int WordRight(const QString& text, int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
