#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The system proxy for a protocol ("http", "ftp"), from a setting that is either "host[:port]" or a list
// of "protocol=host:port" entries separated by ";" (or blanks). A missing or bad port is 3128; an empty
// setting gives an empty host and port 0.
void ParseProxyServerText(const QString& text, const QString& protocol, QString& host, int& port);
// The proxy this process is told to use: the protocol's proxy variable (http_proxy, ftp_proxy, upper
// case too). Host empty and port 0 when none is set.
void ReadIEProxyFromWinInet(const QString& protocol, QString& host, int& port);
// The user's proxy for every protocol (all_proxy, upper case too), parsed as above; the outputs stay as
// they were when none is set.
void ReadIEProxyFromRegistry(const QString& protocol, QString& host, int& port);

// Edits one proxy of the list as its tagged line: server, port, login, type and the two flags.
class TProxyInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TProxyInfoForm(QWidget* owner = nullptr);

    // Shows the editor for `line` (empty: a new proxy that gets `newID`); on 1 `line` holds the edited
    // proxy, otherwise it is untouched. Answers the modal result (1 OK, 2 Cancel).
    int Execute(QString& line, int newID);
    void ApplyLanguageTexts(bool isNew);
    void ProxyTypeComboBoxChange();
    void FindProxyButtonClick();
    void OkSpeedButtonClick();

    QLineEdit* ProxyServerEdit = nullptr;
    QLineEdit* ProxyPortEdit = nullptr;
    QLineEdit* ProxyUserEdit = nullptr;
    QLineEdit* ProxyPasswordEdit = nullptr;
    QComboBox* ProxyTypeComboBox = nullptr;
    QPushButton* FindProxyButton = nullptr;
    QCheckBox* DontUseProxyCasheCheckBox = nullptr;
    QCheckBox* UseFTPProxyPasvModeCheckBox = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;

private:
    void CreateControls();
    void Reset();
    void ReadLine(const QString& line, int newID);
    bool IsDoubtful() const;

    int ID = 0;
    QLabel* ProxyServerLabel = nullptr;
    QLabel* ProxyPortLabel = nullptr;
    QLabel* ProxyUserLabel = nullptr;
    QLabel* ProxyPasswordLabel = nullptr;
    QLabel* ProxyTypeLabel = nullptr;
};
