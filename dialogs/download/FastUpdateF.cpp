/*
 * Runs one version check at a time as an engine download job that this dialog owns. Starting a
 * check drops the previous job, deletes the old result file, then builds and starts a new job.
 * When that job stops, JobStopped hides the window but keeps the job, so its owner can still be
 * asked for it; closing the window pauses and destroys it.
 */
#include "dialogs/download/FastUpdateF.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/MainWindowServices.h"
#include "core/PortalSite.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/list/DownloadFileData.h"

TFastUpdateForm::TFastUpdateForm(QWidget* owner, T3RKRegistry* settings) : QDialog(owner), Settings(settings)
{
    setObjectName(QStringLiteral("FastUpdateForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setAlignment(Qt::AlignCenter);
    InfoLabel->setWordWrap(true);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    InfoLabel->setFont(font);
    CancelSpeedButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QString(), this);
    CancelSpeedButton->setObjectName(QStringLiteral("CancelSpeedButton"));
    CancelSpeedButton->setDefault(true);
    QFont bold = CancelSpeedButton->font();
    bold.setBold(true);
    CancelSpeedButton->setFont(bold);
    connect(CancelSpeedButton, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InfoLabel, 1);
    layout->addWidget(CancelSpeedButton, 0, Qt::AlignHCenter);
    setFixedSize(283, 81);
    ApplyLanguageTexts();
    FollowLanguage(this, &TFastUpdateForm::ApplyLanguageTexts);
}

TFastUpdateForm::~TFastUpdateForm() = default;

void TFastUpdateForm::ApplyLanguageTexts()
{
    setWindowTitle(InterfaceText(lsOtherForms, 30100));
    InfoLabel->setText(InterfaceText(lsOtherForms, 30110));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
    CancelSpeedButton->setToolTip(InterfaceText(lsOtherForms, 30111));
}

// Only reads the store, so repeated calls give the same text until the settings change. With
// "inmb" 4, "yb" 7 and "yb_send" 0 the result is "?i=5&yb=7"; a "yb_send" of 1 leaves "?i=5". Text
// that is not a number counts as 0.
QString TFastUpdateForm::VersionQuery() const
{
    T3RKRegistry* store = Settings;
    if (!store || store->ReadSetting(QStringLiteral("atinmb")) == QLatin1String("1"))
        return {};
    QString query = "?i=" + QString::number(store->ReadSetting(QStringLiteral("inmb")).toInt() + 1);
    const int installer = store->ReadSetting(QStringLiteral("yb")).toInt();
    if (store->ReadSetting(QStringLiteral("yb_send")).toInt() <= 0 && installer > 0)
        query += "&yb=" + QString::number(installer);
    return query;
}

void TFastUpdateForm::StartVersionCheck(bool silent)
{
    ApplyLanguageTexts();
    Silent = silent;
    if (!silent) {
        show();
        raise();
    }
    // Destroys the old job before the new one is constructed; assignment alone would let both
    // exist for a moment.
    CheckJob.reset();
    CheckJob = std::make_unique<TDownloadFileData>(-1, TLogCallback(), true, ProgrammOptions(), nullptr);
    const QString folder = MainWindowServices()->TempFolder();
    // A result left from an earlier check must not pass for the new one. The name is appended
    // without a separator, so the folder has to end in one.
    QFile::remove(folder + "version.txt");
    CheckJob->ApplyProperties(PortalSite::UpdateAddress(PortableMode) + VersionQuery(), folder,
                              QStringLiteral("Text file with version number"), QStringLiteral("version.txt"),
                              false, QString(), QString(), 1, 0, QString(), QString(), 0, 0, 0, QString(), 0);
    CheckJob->Start();
}

// Called inside the job's change of state: the message waits until that is over.
void TFastUpdateForm::JobStopped()
{
    if (!CheckJob)
        return;
    const bool failed = CheckJob->State == dsError || CheckJob->State == dsErroring;
    // Read before hide(), after which it would be false. Hiding also avoids closeEvent, which
    // would destroy the job in the middle of its own state change.
    const bool shown = isVisible();
    hide();
    // Silent is tested as well because a silent start leaves a window that is already open on
    // screen.
    if (!failed || !shown || Silent)
        return;
    // With this form as the timer's context, the message is dropped if the form is destroyed
    // first.
    QTimer::singleShot(0, this, [] {
        MainWindowServices()->ShowMessageDialog({.Kind = mkWarning,
                                                 .Title = InterfaceText(lsUserMessages, 14069),
                                                 .Text = InterfaceText(lsUserMessages, 14070),
                                                 .Seconds = 30});
    });
}

// Closing the window (its Cancel button too) ends a check that still runs.
void TFastUpdateForm::closeEvent(QCloseEvent* event)
{
    if (CheckJob)
        CheckJob->Pause();
    CheckJob.reset();
    QDialog::closeEvent(event);
}
