#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

// Picks the key combination of one global hot key: one of five modifier sets (or none) and a letter.
class TSetHotKeyForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetHotKeyForm(QWidget* owner = nullptr);

    // Shows the window for the command `text` with the stored hot key `hotKey` ("SC 79"; empty for none);
    // true when the user confirmed, `hotKey` then holds the new text.
    bool Execute(const QString& text, QString& hotKey);
    void ApplyLanguageTexts();

    QLabel* HKLabel = nullptr;
    QComboBox* ModComboBox = nullptr;
    QComboBox* KeyCodeComboBox = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;
};
