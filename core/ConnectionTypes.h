#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

// One line of "typeconn.cfg": a kind of Internet connection with its nominal speed and the recommended
// limits. Entry n of the list (counting from 1) is connection type n.
struct TConnectionType {
    QString Name;
    QString SpeedText; // "56000 bps": the first word is the speed in bits per second
    int MaxSections = 0;
    int MaxDownloads = 0;
    int MinSectionSize = 0;
    int AverageSpeed = 0; // bytes per second of the average speed mode
    int AverageSections = 0;
    int SlowSpeed = 0; // bytes per second of the slow speed mode
    int SlowSections = 0;
};

// A strict decimal conversion: an optional sign and digits only, within 32 bits. False otherwise.
bool SettingsStrToInt(const QString& text, int& value);

// Splits one line: nine fields separated by "#", the seven numbers in decimal. False for a malformed line.
bool ParseConnectionTypeLine(const QString& line, TConnectionType& type);
// The connection types of the file, in file order; empty when the file is missing. Malformed and empty
// lines are skipped.
std::vector<TConnectionType> ReadConnectionTypesFile(const QString& path);
// The connection speed (bytes per second) of a speed text: 256000 without " bps", 1024 for 512 or less;
// -1 when the number before " bps" does not convert.
int ConnectionSpeedOfText(const QString& speedText);

// The first-run window that asks for the kind of connection.
class TConnectionTypeForm : public QDialog {
    Q_OBJECT
public:
    explicit TConnectionTypeForm(QWidget* parent = nullptr);

    // Fills the list with the prompt and the names, and selects the prompt.
    void SetConnectionTypes(const std::vector<TConnectionType>& types);
    // The connection type the selection stands for (the prompt stands for type 4, or for the last type
    // when the list holds fewer than four).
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

// Shows the window and answers its modal result. Tests install their own (core/ServiceHost.h) to answer
// the window through its controls.
class IConnectionTypeChooser {
public:
    virtual ~IConnectionTypeChooser() = default;
    virtual int Choose(TConnectionTypeForm& form) = 0;
};
// The installed chooser, else the window's exec().
int RunConnectionTypeChooser(TConnectionTypeForm& form);
