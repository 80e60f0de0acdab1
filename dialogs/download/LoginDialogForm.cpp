#include "dialogs/download/LoginDialogForm.h"

#include "core/LanguageChanges.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "dialogs/download/DownloadWindowTexts.h"
#include "engine/DownloadFileData.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using DownloadWindowTexts::Text;

namespace {

constexpr int kWidth = 217;
constexpr int kFullHeight = 196;
// A message this short fits the label's short form; the controls below move up by the difference.
constexpr int kCompactMessageLength = 36;
constexpr int kLayoutShift = 40;
constexpr int kCloseAfterSeconds = 300;
constexpr int kLoginLength = 50;

} // namespace

TLoginDialogForm::TLoginDialogForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("LoginDialogForm");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName("InfoLabel");
    InfoLabel->setWordWrap(true);
    UserLabel = new QLabel(this);
    UserLabel->setObjectName("UserLabel");
    UserEdit = new QLineEdit(this);
    UserEdit->setObjectName("UserEdit");
    UserEdit->setMaxLength(kLoginLength);
    PasswordLabel = new QLabel(this);
    PasswordLabel->setObjectName("PasswordLabel");
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setMaxLength(kLoginLength);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    _ServerLabel = new QLabel(this);
    _ServerLabel->setObjectName("_ServerLabel");
    ServerEdit = new QLineEdit(this);
    ServerEdit->setObjectName("ServerEdit");
    ServerEdit->setReadOnly(true);
    ServerEdit->setFrame(false);
    ServerEdit->setBackgroundRole(QPalette::Button);
    AddToSiteListCheckBox = new QCheckBox(this);
    AddToSiteListCheckBox->setObjectName("AddToSiteListCheckBox");
    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName("CloseTimer");
    CloseTimer->setInterval(1000);
    OkSpeedButton = new QPushButton(this);
    OkSpeedButton->setObjectName("OkSpeedButton");
    OkSpeedButton->setDefault(true);
    PlaceControls();
    connect(CloseTimer, &QTimer::timeout, this, &TLoginDialogForm::CloseTimerTimer);
    connect(UserEdit, &QLineEdit::textEdited, this, &TLoginDialogForm::StopCountdownOnTyping);
    connect(PasswordEdit, &QLineEdit::textEdited, this, &TLoginDialogForm::StopCountdownOnTyping);
    connect(OkSpeedButton, &QPushButton::clicked, this, &TLoginDialogForm::OkSpeedButtonClick);
    ApplyLanguageTexts();
    FollowLanguage(this, &TLoginDialogForm::ApplyLanguageTexts);
}

void TLoginDialogForm::PlaceControls()
{
    const int shift = Compact ? kLayoutShift : 0;
    InfoLabel->setGeometry(8, 8, kWidth - 16, 55 - shift);
    int y = 68 - shift;
    for (QWidget* pair : {static_cast<QWidget*>(UserLabel), static_cast<QWidget*>(PasswordLabel)}) {
        pair->setGeometry(8, y + 3, 70, 17);
        y += 26;
    }
    UserEdit->setGeometry(80, 68 - shift, kWidth - 88, 21);
    PasswordEdit->setGeometry(80, 94 - shift, kWidth - 88, 21);
    _ServerLabel->setGeometry(8, 123 - shift, 70, 17);
    ServerEdit->setGeometry(80, 123 - shift, kWidth - 88, 17);
    AddToSiteListCheckBox->setGeometry(8, 144 - shift, kWidth - 16, 17);
    OkSpeedButton->setGeometry((kWidth - 90) / 2, 164 - shift, 90, 26);
    setFixedSize(kWidth, kFullHeight - shift);
}

void TLoginDialogForm::ApplyLanguageTexts()
{
    setWindowTitle(Text(lsOtherForms, 30400));
    _ServerLabel->setText(Text(lsGeneralMessages, 13001));
    UserLabel->setText(Text(lsGeneralMessages, 13017));
    PasswordLabel->setText(Text(lsGeneralMessages, 13018));
    AddToSiteListCheckBox->setText(Text(lsOtherForms, 30411));
    OkSpeedButton->setText(Text(lsGeneralMessages, 13011));
}

void TLoginDialogForm::ShowForDownload(TDownloadFileData& record, const QString& message)
{
    ApplyLanguageTexts();
    Download = &record;
    const TURL url(record.GetCurrentURL());
    ServerEdit->setText(url.Host);
    ServerEdit->setToolTip(url.Host);
    UserEdit->setText(url.User);
    PasswordEdit->setText(url.Password);

    const bool compact = message.size() < kCompactMessageLength;
    if (compact != Compact) {
        Compact = compact;
        PlaceControls();
    }
    InfoLabel->setText(message.isEmpty() ? Text(lsOtherForms, 30410) : message);

    AddToSiteListCheckBox->setChecked(false);
    AddToSiteListCheckBox->setEnabled(true);
    const TSitePassword* site = SitePasswordList() ? SitePasswordList()->FindForURL(url.URL) : nullptr;
    if (!site)
        AddToSiteListCheckBox->setChecked(true);
    else if (UserEdit->text().isEmpty() && PasswordEdit->text().isEmpty()) {
        UserEdit->setText(site->User);
        PasswordEdit->setText(site->Password);
    }

    show();
    raise();
    activateWindow();
    CloseCountdown = kCloseAfterSeconds;
    CloseTimer->start();
}

void TLoginDialogForm::CloseTimerTimer()
{
    if (--CloseCountdown > 0)
        return;
    CloseTimer->stop();
    close();
}

void TLoginDialogForm::StopCountdownOnTyping(const QString& text)
{
    if (!text.isEmpty())
        CloseTimer->stop();
}

void TLoginDialogForm::OkSpeedButtonClick()
{
    CloseTimer->stop();
    hide();
    if (!Download)
        return;
    const bool wholeServer = AddToSiteListCheckBox->isEnabled() && AddToSiteListCheckBox->isChecked();
    Download->SetLogin(UserEdit->text(), PasswordEdit->text(), wholeServer);
}
