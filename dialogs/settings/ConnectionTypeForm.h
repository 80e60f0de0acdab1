#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "core/ConnectionTypes.h"

class QComboBox;
class QLabel;
class QPushButton;

// The first-run window that asks for the kind of connection.
class TConnectionTypeForm : public QDialog {
    Q_OBJECT
public:
    explicit TConnectionTypeForm(QWidget* parent = nullptr);

    // Fills the list with the prompt and the names, and selects the prompt.
    void SetConnectionTypes(const std::vector<TConnectionType>& types);
    // The connection type the selection stands for (ConnectionTypeOfItem).
    int SelectedConnectionType() const;

    QComboBox* TypeSpeedComboBox = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QLabel* LanguageLabel = nullptr;
    QComboBox* LanguageComboBox = nullptr;

    static QString PromptText();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormShow();
    void FormActivate();
    void OkSpeedButtonClick();
};

// The program's chooser: asks the user in the first-run window, modally.
class TConnectionTypeFormChooser : public IConnectionTypeChooser {
public:
    int Choose(const std::vector<TConnectionType>& types, int& type) override;
};
