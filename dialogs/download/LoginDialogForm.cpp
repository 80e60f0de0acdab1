/*
 * Builds a small login dialog and carries what the user types into one download. ShowForDownload
 * fills the fields from the download, its link or the saved site passwords, shows the window and
 * returns at once; the answer comes later through OkSpeedButtonClick, which calls SetLogin on the
 * record remembered in Download. Meanwhile a timer counts down and closes the dialog unless typing
 * or OK stops it first. One dialog can serve several downloads in turn: a new call replaces the
 * record and restarts the countdown.
 */
#include "dialogs/download/LoginDialogForm.h"

#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "dialogs/download/DownloadWindowTexts.h"
#include "engine/list/DownloadFileData.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 217;
// A message this short fits the label's short form; a longer one gets three lines.
constexpr int kCompactMessageLength = 36;
constexpr int kFullMessageHeight = 55;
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
    // Read-only still lets the user select and copy the server name.
    ServerEdit->setReadOnly(true);
    ServerEdit->setFrame(false);
    ServerEdit->setBackgroundRole(QPalette::Button);
    AddToSiteListCheckBox = new QCheckBox(this);
    AddToSiteListCheckBox->setObjectName("AddToSiteListCheckBox");
    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName("CloseTimer");
    // One tick is one second, the unit in which CloseCountdown counts.
    CloseTimer->setInterval(1000);
    OkSpeedButton = new QPushButton(this);
    OkSpeedButton->setObjectName("OkSpeedButton");
    OkSpeedButton->setDefault(true);
    BuildLayout();
    PlaceControls();
    connect(CloseTimer, &QTimer::timeout, this, &TLoginDialogForm::CloseTimerTimer);
    // textEdited reports the user's typing but not setText, so filling the fields in
    // ShowForDownload leaves the countdown running.
    connect(UserEdit, &QLineEdit::textEdited, this, &TLoginDialogForm::StopCountdownOnTyping);
    connect(PasswordEdit, &QLineEdit::textEdited, this, &TLoginDialogForm::StopCountdownOnTyping);
    connect(OkSpeedButton, &QPushButton::clicked, this, &TLoginDialogForm::OkSpeedButtonClick);
    ApplyLanguageTexts();
    FollowLanguage(this, &TLoginDialogForm::ApplyLanguageTexts);
}

// The controls stand in layouts, so the dialog takes the size its texts need in every language; the
// compact form only lets the message label shrink to its text.
void TLoginDialogForm::BuildLayout()
{
    auto* fields = new QGridLayout;
    fields->addWidget(UserLabel, 0, 0);
    fields->addWidget(UserEdit, 0, 1);
    fields->addWidget(PasswordLabel, 1, 0);
    fields->addWidget(PasswordEdit, 1, 1);
    fields->addWidget(_ServerLabel, 2, 0);
    fields->addWidget(ServerEdit, 2, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 6);
    column->addWidget(InfoLabel);
    column->addLayout(fields);
    column->addWidget(AddToSiteListCheckBox);
    column->addWidget(OkSpeedButton, 0, Qt::AlignHCenter);
    // The window follows the size hint of its layout and cannot be resized by hand, so a changed
    // text or label height resizes it without further code.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // 217 less the left and right margins of 8 leaves 201 pixels for the message.
    InfoLabel->setMinimumWidth(kWidth - 16);
    OkSpeedButton->setMinimumSize(90, 26);
}

void TLoginDialogForm::PlaceControls()
{
    InfoLabel->setMinimumHeight(Compact ? 0 : kFullMessageHeight);
    // Recalculates the layout at once instead of waiting for the event loop.
    layout()->activate();
}

// InfoLabel is left out on purpose: it holds the message of the current download, which a change
// of language must not overwrite.
void TLoginDialogForm::ApplyLanguageTexts()
{
    setWindowTitle(InterfaceText(lsOtherForms, 30400));
    _ServerLabel->setText(InterfaceText(lsGeneralMessages, 13001));
    UserLabel->setText(InterfaceText(lsGeneralMessages, 13017));
    PasswordLabel->setText(InterfaceText(lsGeneralMessages, 13018));
    AddToSiteListCheckBox->setText(InterfaceText(lsOtherForms, 30411));
    OkSpeedButton->setText(InterfaceText(lsGeneralMessages, 13011));
}

void TLoginDialogForm::ShowForDownload(TDownloadFileData& record, const QString& message)
{
    ApplyLanguageTexts();
    // Just the address is kept, so the record has to exist until OK is clicked or another download
    // takes its place.
    Download = &record;
    const TURL url(record.GetCurrentURL());
    ServerEdit->setText(url.Host);
    ServerEdit->setToolTip(url.Host);
    // A login of the download's own comes first: one that came inside the link was moved there, and the
    // link no longer holds it.
    const bool own = record.UseLogin >= 1 && !record.User.isEmpty();
    // User and password come as a pair from the same source: with UseLogin at 1 but an empty User,
    // both are taken from the link.
    UserEdit->setText(own ? record.User : url.User);
    PasswordEdit->setText(own ? record.Password : url.Password);

    // 35 characters are still compact, 36 are not. An empty message counts as compact, although a
    // standard text replaces it below.
    const bool compact = message.size() < kCompactMessageLength;
    if (compact != Compact) {
        Compact = compact;
        PlaceControls();
    }
    InfoLabel->setText(message.isEmpty() ? InterfaceText(lsOtherForms, 30410) : message);

    AddToSiteListCheckBox->setChecked(false);
    AddToSiteListCheckBox->setEnabled(true);
    // A server without a saved entry gets the box ticked. For a known server it stays clear, and
    // the saved login is filled in when both fields are empty, so it does not replace a login from
    // the download or the link.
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
    // Resetting the count and restarting the timer gives the full time even if the dialog was
    // already open for another download.
    CloseCountdown = kCloseAfterSeconds;
    CloseTimer->start();
}

void TLoginDialogForm::CloseTimerTimer()
{
    // The count drops before the test, so a start at 300 closes on the 300th tick.
    if (--CloseCountdown > 0)
        return;
    CloseTimer->stop();
    close();
}

void TLoginDialogForm::StopCountdownOnTyping(const QString& text)
{
    // Emptying a field does not stop the countdown. Once stopped, it stays off until the next
    // ShowForDownload.
    if (!text.isEmpty())
        CloseTimer->stop();
}

void TLoginDialogForm::OkSpeedButtonClick()
{
    // Hiding alone would leave the timer running.
    CloseTimer->stop();
    hide();
    if (!Download)
        return;
    const bool wholeServer = AddToSiteListCheckBox->isEnabled() && AddToSiteListCheckBox->isChecked();
    Download->SetLogin(UserEdit->text(), PasswordEdit->text(), wholeServer);
}
