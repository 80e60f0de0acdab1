#pragma once

#include <QDialog>

#include "mainwindow/ImpExpWindow.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

// The import and export window: what to transfer and which folder, handed to the transfer as a mask of
// seven "0"/"1" characters. In import mode only what the folder holds can be chosen.
class TImpExpForm : public QDialog {
    Q_OBJECT
public:
    TImpExpForm(ISettingsTransferHost& host, QWidget* owner);

    // Import mode opens the folder choice at once. Answers 1 after a successful export, 2 on Cancel.
    int Execute(bool isExport, bool fromOptionsDialog);
    // The choice as the transfer takes it: 1 settings, 2 all settings, 3 site list, 4 categories,
    // 5 history, 6 download list, 7 proxy list.
    QString SelectionMask() const;

    void SaveToComboBoxChange();
    void OptionsCheckBoxClick();
    void ChangeDirSpeedButtonClick();
    void OkSpeedButtonClick();

    bool IsExport = true;
    bool FromOptionsDialog = false;

    QGroupBox* ImpExpFolderGroupBox = nullptr;
    QComboBox* SaveToComboBox = nullptr;
    QToolButton* ChangeDirSpeedButton = nullptr;
    QGroupBox* ImpExpGroupBox = nullptr;
    QCheckBox* OptionsCheckBox = nullptr;
    QRadioButton* AllOptionsRadioButton = nullptr;
    QRadioButton* NotAllOptionsRadioButton = nullptr;
    QCheckBox* SiteManagerCheckBox = nullptr;
    QCheckBox* ProxyManagerCheckBox = nullptr;
    QCheckBox* CategoriesCheckBox = nullptr;
    QCheckBox* HistoryCheckBox = nullptr;
    QCheckBox* DownloadsListCheckBox = nullptr;
    QPushButton* HelpSpeedButton = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void ApplyLanguageTexts();
    void Tell(int kind, int captionSection, int captionId, const QString& text, int seconds);
    // The data files and the boxes that choose them, in the order of the folder check.
    QList<QPair<QString, QCheckBox*>> DataFiles() const;

    ISettingsTransferHost& Host;
    QVBoxLayout* Groups = nullptr;
    // Whether the choice between all settings and those without the computer's own is offered.
    bool AllOptionsOffered = true;
};
