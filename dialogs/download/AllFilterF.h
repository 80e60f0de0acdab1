#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TProgrammOptions;

// Which links of one kind of list are pre-marked by their extension: none, those of the general list, or
// those of an own list edited here. The choice goes into the settings at once on OK.
class TAllFilterForm : public QDialog {
    Q_OBJECT
public:
    TAllFilterForm(QWidget* parent, TProgrammOptions& options);
    // Sources 0 to 3 the caught-links kinds (any other number as 0), 5 the ZIP contents, 6 the site
    // explorer. 1 after OK, 2 after Cancel.
    int Execute(int source);
    // Prepares the window for the source without showing it.
    void Prepare(int source);
    void Accept();

private:
    int& FilterValue();
    QString& OwnList();
    void ApplyMode();

    TProgrammOptions& Options;
    int Source = 0;
    QRadioButton* NotUseRadioButton = nullptr;
    QRadioButton* UseFilterGeneralRadioButton = nullptr;
    QRadioButton* UseFilterRadioButton = nullptr;
    QPlainTextEdit* ExtentionsMemo = nullptr;
    QToolButton* ResetToDefaultExtSpeedButton = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;
};
