/*
 * Runs a fixed-size modal form that collects two file paths for a host and, if the caller wants
 * one, a passphrase. The constructor builds the widgets and their click handlers but sets no
 * texts; Execute loads the texts in the current language, fills the boxes, blocks until the dialog
 * ends and copies the boxes back to the caller. The change buttons pass their own box and title to
 * Browse, which writes into that box, so a chosen file reaches the caller the same way as a typed
 * one.
 */
#include "dialogs/download/CertDialogForm.h"

#include "core/Language.h"
#include "dialogs/download/DownloadWindowTexts.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 235;

} // namespace

TCertDialogForm::TCertDialogForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("CertDialogForm");
    setFixedSize(kWidth, kHeight);
    auto label = [this](const char* name) {
        auto* made = new QLabel(this);
        made->setObjectName(name);
        return made;
    };
    auto edit = [this](const char* name) {
        auto* made = new QLineEdit(this);
        made->setObjectName(name);
        return made;
    };
    auto button = [this](const char* name) {
        auto* made = new QPushButton(this);
        made->setObjectName(name);
        return made;
    };
    InfoLabel = label("InfoLabel");
    InfoLabel->setWordWrap(true);
    InfoLabel->setGeometry(8, 8, kWidth - 16, 40);
    CertFileNameLabel = label("CertFileNameLabel");
    CertFileNameLabel->setGeometry(8, 52, kWidth - 16, 17);
    CertificatFileNameEdit = edit("CertificatFileNameEdit");
    CertificatFileNameEdit->setGeometry(8, 70, kWidth - 100, 22);
    ChangeCertFileNameButton = button("ChangeCertFileNameButton");
    ChangeCertFileNameButton->setGeometry(kWidth - 88, 69, 80, 24);
    PKFileNameLabel = label("PKFileNameLabel");
    PKFileNameLabel->setGeometry(8, 98, kWidth - 16, 17);
    PKFileNameEdit = edit("PKFileNameEdit");
    PKFileNameEdit->setGeometry(8, 116, kWidth - 100, 22);
    ChangePKFileNameButton = button("ChangePKFileNameButton");
    ChangePKFileNameButton->setGeometry(kWidth - 88, 115, 80, 24);
    PassphraseLabel = label("PassphraseLabel");
    PassphraseLabel->setGeometry(8, 144, kWidth - 16, 17);
    PassphraseEdit = edit("PassphraseEdit");
    PassphraseEdit->setEchoMode(QLineEdit::Password);
    PassphraseEdit->setGeometry(8, 162, kWidth - 100, 22);
    // OK spans x = 64 to 154 and Cancel x = 166 to 256 (320 / 2 = 160, minus 96 or plus 6, each 90
    // wide), which centres the pair with a 12 pixel gap.
    OkSpeedButton = button("OkSpeedButton");
    OkSpeedButton->setDefault(true);
    OkSpeedButton->setGeometry(kWidth / 2 - 96, 198, 90, 28);
    CancelSpeedButton = button("CancelSpeedButton");
    CancelSpeedButton->setGeometry(kWidth / 2 + 6, 198, 90, 28);
    connect(OkSpeedButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { done(2); });
    // The title is read from the member at click time, because it is still empty here and gets its
    // text only in ApplyLanguageTexts.
    connect(ChangeCertFileNameButton, &QPushButton::clicked, this,
            [this] { Browse(CertificatFileNameEdit, CertBrowseTitle); });
    connect(ChangePKFileNameButton, &QPushButton::clicked, this,
            [this] { Browse(PKFileNameEdit, KeyBrowseTitle); });
}

void TCertDialogForm::ApplyLanguageTexts(const QString& host)
{
    setWindowTitle(InterfaceText(lsOtherForms, 31600));
    // Plain replacement puts the host wherever the text has %1, and a text without that mark stays
    // as it is.
    InfoLabel->setText(InterfaceText(lsOtherForms, 31610).replace("%1", host));
    CertFileNameLabel->setText(InterfaceText(lsOtherForms, 31611));
    PKFileNameLabel->setText(InterfaceText(lsOtherForms, 31612));
    PassphraseLabel->setText(InterfaceText(lsOtherForms, 31616));
    ChangeCertFileNameButton->setText(InterfaceText(lsOtherForms, 31613));
    ChangePKFileNameButton->setText(InterfaceText(lsOtherForms, 31613));
    CertBrowseTitle = InterfaceText(lsOtherForms, 31614);
    KeyBrowseTitle = InterfaceText(lsOtherForms, 31615);
    OkSpeedButton->setText(InterfaceText(lsGeneralMessages, 13011));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
}

int TCertDialogForm::Execute(const QString& host, QString& certificateFile, QString& keyFile,
                             QString* passphrase)
{
    ApplyLanguageTexts(host);
    CertificatFileNameEdit->setText(certificateFile);
    PKFileNameEdit->setText(keyFile);
    PassphraseEdit->clear();
    // A null pointer converts to false and hides the label and the box. Both are set on each call,
    // since an earlier call may have left them the other way.
    PassphraseLabel->setVisible(passphrase);
    PassphraseEdit->setVisible(passphrase);
    // OK ends with 1 and Cancel with 2, but Escape or the title bar's close button ends with 0,
    // which is turned into 2 here.
    const int result = exec() == 1 ? 1 : 2;
    certificateFile = CertificatFileNameEdit->text();
    keyFile = PKFileNameEdit->text();
    // After anything but OK the caller's string is overwritten with a null one, so an older value
    // in it does not survive.
    if (passphrase)
        *passphrase = result == 1 ? PassphraseEdit->text() : QString();
    PassphraseEdit->clear();
    return result;
}

void TCertDialogForm::Browse(QLineEdit* box, const QString& title)
{
    QFileDialog dialog(this, title, box->text());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // Cancelling leaves the box as it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        box->setText(dialog.selectedFiles().first());
}
