#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;

// The main window's find options: the text and the fields searched, and whether the next search starts
// at the top instead of after the selected row.
struct TFindStruct {
    QString Text;
    bool UseFileNameForFind = true;
    bool UseURLForFind = true;
    bool UseDescriptionForFind = true;
    bool UseFolderForFind = false;
    bool FromTop = false;
};

// The find window ("FindForm"): asks for the text and the fields of the download list's search. Its
// search box keeps a history ("SearchStringComboBox.hnt" in the temp folder).
class TFindForm : public QDialog {
    Q_OBJECT
public:
    TFindForm(TFindStruct& find, const QString& tempFolder, QWidget* parent = nullptr);

    // Shows the window modally for the place searched; 1 after the options were stored, else 2.
    int Execute(const QString& where);
    // F1 opens this help topic through the caller's help (none: F1 does nothing).
    std::function<void(const QString& topic)> ShowHelp;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFindStruct& Find;
    QString TempFolder;
    QComboBox* SearchStringComboBox;
    QCheckBox* FileNameCheckBox;
    QCheckBox* UrlCheckBox;
    QCheckBox* DescriptionCheckBox;
    QCheckBox* FolderCheckBox;
    QPushButton* FindButton;
    QPushButton* CancelButton;
    QString Where;

    void ApplyTexts();
    void SearchStringComboBoxChange();
    void FindButtonClick();
    void SetBoldButton(QPushButton* bold);
};
