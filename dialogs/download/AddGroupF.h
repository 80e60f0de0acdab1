#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "core/BatchURLs.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The batch-URL generator: one address template whose runs of "$" take a counter, as zero-padded digits
// (from, to, step) or as one letter (A to Z, then a to z). Its valid addresses are written to the
// link-list file for the caught-links window.
class TAddGroupForm : public QDialog {
    Q_OBJECT
public:
    // Series above this size are produced only after the user agreed.
    static constexpr qint64 LargeBatch = 10000;

    explicit TAddGroupForm(QWidget* parent = nullptr);
    // Shows the window modally; on OK the addresses are in the file at `path`. 1 OK, 2 Cancel.
    int Execute(const QString& path);
    // What the fields describe now.
    TBatchTemplate Batch() const;
    // The OK button: the window closes with 1 once the file is written.
    void OkClicked();

    QComboBox* URLComboBox = nullptr;
    QRadioButton* DigitRadioButton = nullptr;
    QRadioButton* AlfavRadioButton = nullptr;
    QSpinBox* FromSpinEdit = nullptr;
    QSpinBox* ToSpinEdit = nullptr;
    QSpinBox* StepSpinEdit = nullptr;
    QComboBox* FromComboBox = nullptr;
    QComboBox* ToComboBox = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    // F1: the help file's contents.
    std::function<void()> ShowHelpContents;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void ApplyLanguageTexts();
    void ApplyMode();
    // The user agrees to a series of more than LargeBatch addresses.
    bool AgreesToSize(qint64 size);
    void Tell(const QString& text);

    QString Path;
    QLabel* URLLabel = nullptr;
    QLabel* URLImage = nullptr;
    QLabel* InfoLabel = nullptr;
    QLabel* FromLabel = nullptr;
    QLabel* ToLabel = nullptr;
    QLabel* StepLabel = nullptr;
    QLabel* FromALabel = nullptr;
    QLabel* ToALabel = nullptr;
};
