#pragma once

#include <QFrame>

class QComboBox;
class QLabel;
class QToolButton;

// The caption bar above the history rows: the caption with the shown period and its summary, the search
// box with its recent searches, the search button and the close button.
class THistoryPanel : public QFrame {
    Q_OBJECT
public:
    explicit THistoryPanel(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    QString Caption() const;
    QString SearchText() const;
    // The box is emptied and its items are the recent searches, newest first.
    void ResetSearch(const QStringList& recent);
    void SetRecentSearches(const QStringList& recent);
    void ApplyTexts(const QString& searchCaption, const QString& closeHint);

signals:
    // The search button, or Enter in the box.
    void SearchRequested(const QString& text);
    void CloseRequested();

private:
    QLabel* CaptionLabel;
    QComboBox* SearchComboBox;
    QToolButton* SFilesSpeedButton;
    QToolButton* CloseHistoryBitBtn;
};
