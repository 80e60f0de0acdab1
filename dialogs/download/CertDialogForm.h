#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the client certificate and private-key files a TLS server wants. Modal, for one request.
class TCertDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TCertDialogForm(QWidget* parent = nullptr);

    // The two names are in and out (also after Cancel); answers 1 for OK, 2 otherwise. The passphrase
    // that opens an encrypted key is handed out after OK only; the box starts empty each time.
    int Execute(const QString& host, QString& certificateFile, QString& keyFile, QString* passphrase = nullptr);

    QLineEdit* CertificatFileNameEdit;
    QLabel* InfoLabel;
    QLabel* CertFileNameLabel;
    QLabel* PKFileNameLabel;
    QLineEdit* PKFileNameEdit;
    QLabel* PassphraseLabel;
    QLineEdit* PassphraseEdit;
    QPushButton* ChangeCertFileNameButton;
    QPushButton* ChangePKFileNameButton;
    QPushButton* OkSpeedButton;
    QPushButton* CancelSpeedButton;

private:
    void ApplyLanguageTexts(const QString& host);
    void Browse(QLineEdit* box, const QString& title);

    QString CertBrowseTitle;
    QString KeyBrowseTitle;
};
