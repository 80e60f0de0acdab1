/*
 * Runs a dial-up as a series of attempts and shows its course in a small window. Dial resets the
 * state and starts the first attempt; the service's reports reach RasNotify through queued calls,
 * and end in a connection or, after an error or on too slow a line, in Redial. Redial hangs up and
 * either starts a count-down, whose end starts the next attempt, or gives up. Generation marks the
 * current attempt, and Dialling tells whether closing the window must still hang up.
 */
#include "mainwindow/actions/DialUpF.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTime>
#include <QTimer>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/MyRas.h"
#include "core/ProgrammOptions.h"

namespace {

constexpr int LogLimit = 32000;

struct TStateText {
    int State;
    int TextID; // 0: nothing is logged
};

// A state with text 0 and a state absent from this table are treated alike: StateText returns an
// empty string and RasNotify logs nothing.
const TStateText StateTexts[] = {
    {rasOpenPort, 16015},
    {rasPortOpened, 16016},
    {rasConnectDevice, 16017},
    {rasDeviceConnected, 16018},
    {rasAllDevicesConnected, 16019},
    {rasAuthenticate, 16020},
    {rasAuthNotify, 16021},
    {rasAuthRetry, 16022},
    {rasAuthCallback, 16023},
    {rasAuthChangePassword, 16024},
    {rasAuthProject, 0},
    {rasAuthLinkSpeed, 0},
    {rasAuthAck, 0},
    {rasReAuthenticate, 16025},
    {rasAuthenticated, 16026},
    {rasPrepareForCallback, 16027},
    {rasWaitForModemReset, 16028},
    {rasWaitForCallback, 16029},
    {rasProjected, 0},
    {rasStartAuthentication, 16030},
    {rasCallbackComplete, 16031},
    {rasLogonNetwork, 16032},
    {rasInteractive, 16033},
    {rasRetryAuthentication, 16034},
    {rasCallbackSetByCaller, 16035},
    {rasPasswordExpired, 16036},
    {rasConnected, 16037},
    {rasDisconnected, 16038},
};

} // namespace

TDialUpForm::TDialUpForm(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("DialUpForm"));
    // The controls must exist first: ApplyLanguageTexts writes to both buttons and reads the log's
    // position.
    BuildControls();
    ApplyLanguageTexts();
    FollowLanguage(this, &TDialUpForm::ApplyLanguageTexts);
}

TDialUpForm::~TDialUpForm()
{
    // Going with the main window: a dial-up still under way is ended, without telling anyone.
    OnGaveUp = nullptr;
    OnConnected = nullptr;
    // The service object is not owned here, but it must stay valid for as long as Dialling is
    // true.
    if (Dialling && Ras)
        Ras->HangUp();
}

void TDialUpForm::BuildControls()
{
    DialUpImage = new QLabel(this);
    DialUpImage->setObjectName(QStringLiteral("DialUpImage"));
    DialUpImage->setGeometry(8, 8, 32, 32);
    DialUpImage->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    StateLabel = new QLabel(this);
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    StateLabel->setGeometry(48, 8, 337, 24);
    CancelSpeedButton = new QPushButton(this);
    CancelSpeedButton->setObjectName(QStringLiteral("CancelSpeedButton"));
    CancelSpeedButton->setGeometry(212, 36, 85, 25);
    CancelSpeedButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { CancelSpeedButtonClick(); });
    AdditionalSpeedButton = new QPushButton(this);
    AdditionalSpeedButton->setObjectName(QStringLiteral("AdditionalSpeedButton"));
    AdditionalSpeedButton->setGeometry(300, 36, 85, 25);
    AdditionalSpeedButton->setDefault(true);
    connect(AdditionalSpeedButton, &QPushButton::clicked, this, [this] { AdditionalSpeedButtonClick(true); });
    DialUpLogMemo = new QPlainTextEdit(this);
    DialUpLogMemo->setObjectName(QStringLiteral("DialUpLogMemo"));
    DialUpLogMemo->setGeometry(8, 72, 377, 98);
    DialUpLogMemo->setReadOnly(true);
    DialUpLogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DialUpLogMemo->setBackgroundRole(QPalette::Button);
    RedialTimer = new QTimer(this);
    RedialTimer->setObjectName(QStringLiteral("RedialTimer"));
    connect(RedialTimer, &QTimer::timeout, this, [this] { RedialTimerTimer(); });
    setFixedSize(393, 178);
}

QString TDialUpForm::Text(int id) const
{
    // The thousands of the number choose the section: 16012 / 1000 is 16, the dial-up texts, while
    // 13014 gives 13 and falls to the general ones.
    const int section = id / 1000 == 16 ? lsDialUpForm : lsGeneralMessages;
    return InterfaceText(section, id);
}

void TDialUpForm::ApplyLanguageTexts()
{
    setWindowTitle(FormatMessageText(Text(16000), EntryName));
    CancelSpeedButton->setText(Text(13014));
    AdditionalSpeedButton->setText(Text(13086) +
                                   (LogShown() ? QStringLiteral(" <<") : QStringLiteral(" >>")));
}

// The window's height is the only record of the fold: folded it is 69, above the log's top at 72;
// unfolded it is 178.
bool TDialUpForm::LogShown() const
{
    return height() >= DialUpLogMemo->y();
}

void TDialUpForm::Dial(const QString& entryName, TMyRas* ras, int maxAttempts, int pauseSeconds,
                       const QString& callbackNumber)
{
    Tag = 0;
    EntryName = entryName;
    Ras = ras;
    MaxAttempts = maxAttempts;
    PauseSeconds = pauseSeconds;
    CallbackNumber = callbackNumber;
    DialUpLogMemo->clear();
    // Passing false folds the log whatever its state was.
    AdditionalSpeedButtonClick(false);
    ApplyLanguageTexts();
    AddLog(windowTitle(), false);
    StateLabel->setText(Text(16010));
    Attempt = 0;
    Dialling = true;
    // The window must be visible before the first attempt, because Redial gives up at once when it
    // is hidden.
    show();
    if (!StartAttempt())
        Redial();
}

bool TDialUpForm::StartAttempt()
{
    if (!Ras)
        return false;
    const quint64 generation = ++Generation;
    QPointer<TDialUpForm> self(this);
    // The service may report from its own thread, or from inside Dial: the work is done on this window's
    // thread, after Dial has returned, and only for the attempt that is still current.
    const auto notify = [self, generation](int state, int error) {
        // With the window already gone, the call is posted to the application object and finds the
        // null pointer there.
        QMetaObject::invokeMethod(
            self.data() ? static_cast<QObject*>(self.data()) : qApp,
            [self, generation, state, error] {
                // Tested on delivery, since the attempt can end while the call is queued: a report
                // from generation 4 is dropped once Redial has raised the counter to 5.
                if (self && self->Generation == generation)
                    self->RasNotify(state, error);
            },
            Qt::QueuedConnection);
    };
    return Ras->Dial(EntryName, notify, CallbackNumber);
}

QString TDialUpForm::StateText(int state) const
{
    for (const TStateText& entry : StateTexts)
        if (entry.State == state)
            return entry.TextID ? Text(entry.TextID) : QString();
    return {};
}

void TDialUpForm::AddLog(const QString& text, bool isError)
{
    StateLabel->clear();
    // The size is checked before the new line is added, and a log over the limit is emptied whole,
    // not trimmed.
    if (DialUpLogMemo->toPlainText().size() > LogLimit)
        DialUpLogMemo->clear();
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    const QString prefix = Text(isError ? 16011 : 16010);
    DialUpLogMemo->appendPlainText(isError ? time + ' ' + prefix + ' ' + text : time + ' ' + text);
    StateLabel->setText(prefix + ' ' + text);
}

void TDialUpForm::RasNotify(int state, int error)
{
    if (state == rasOpenPort)
        AddLog(QStringLiteral("---------- ") + FormatMessageText(Text(16014), QString::number(Attempt + 1)) +
                   QStringLiteral(" ----------"),
               false);
    const QString text = StateText(state);
    if (!text.isEmpty())
        AddLog(text, false);
    if (state == rasConnected) {
        // Cleared before close() below, or closeEvent would hang up the line that has just come
        // up.
        Dialling = false;
        const TProgrammOptions* options = ProgrammOptions();
        const int speed = Ras ? Ras->GetConnectSpeed() : 0;
        // A speed of 0 is not held against the minimum. With a minimum of 33600, a line at 28800
        // is redialled, while one reported as 0 is kept.
        if (options && options->UseDialUpMinSpeed && speed > 0 && speed < options->DialUpMinSpeed) {
            AddLog(FormatMessageText(Text(16039), QString::number(speed),
                                     QString::number(options->DialUpMinSpeed)),
                   false);
            Redial();
            return;
        }
        if (OnConnected)
            OnConnected();
        // A window marked as minimised stays open and only changes its mark.
        if (Tag == MarkMinimized)
            Tag = MarkKeptOpen;
        else
            close();
        return;
    }
    // Any error ends the attempt, also one whose text the service cannot give.
    if (error != 0) {
        const QString errorText = TMyRas::ErrorText(error);
        AddLog(errorText.isEmpty() ? QString::number(error) : errorText, true);
        Redial();
    }
}

void TDialUpForm::Redial()
{
    // Set again because a slow line has already cleared it; closing the window during the
    // count-down then counts as giving up.
    Dialling = true;
    ++Generation; // whatever the hung-up attempt still reports is dropped
    if (Ras)
        Ras->HangUp();
    // Attempt counts the failures so far. With MaxAttempts 3, the first and second failure lead to
    // a count-down and the third gives up; with 1 or less there is a single attempt.
    ++Attempt;
    if (isVisible() && Attempt < MaxAttempts) {
        RedialTag = PauseSeconds;
        RedialTimer->start(1000);
        AddLog(FormatMessageText(Text(16012), QString::number(PauseSeconds)), false);
        return;
    }
    RedialTimer->stop();
    // Cleared before OnGaveUp, so that closing the window from that callback does not report a
    // second time.
    Dialling = false;
    AddLog(Text(16013), false);
    if (OnGaveUp)
        OnGaveUp();
}

void TDialUpForm::RedialTimerTimer()
{
    // A pause of 5 is counted down over five ticks of one second. A pause of 0 still waits for one
    // tick, which takes the counter to -1.
    --RedialTag;
    StateLabel->setText(Text(16010) + ' ' + FormatMessageText(Text(16012), QString::number(RedialTag)));
    if (RedialTag > 0)
        return;
    RedialTimer->stop();
    if (!StartAttempt())
        Redial();
}

void TDialUpForm::AdditionalSpeedButtonClick(bool pressed)
{
    const int logTop = DialUpLogMemo->y();
    // Unfolds only on a real press while folded; every other case folds. The height is the lowest
    // shown control's edge plus a margin of 8: 72 + 98 + 8 = 178 with the log, 36 + 25 + 8 = 69
    // without. The + 1 is there because QRect::bottom() lies one pixel above the true edge.
    const bool unfold = height() < logTop && pressed;
    const int clientHeight = unfold ? DialUpLogMemo->geometry().bottom() + 1 + 8
                                    : AdditionalSpeedButton->geometry().bottom() + 1 + 8;
    setFixedSize(width(), clientHeight);
    AdditionalSpeedButton->setText(Text(13086) + (unfold ? QStringLiteral(" <<") : QStringLiteral(" >>")));
}

// Cancel, Escape and the close after connecting all end here. Only a dial-up still under way,
// count-down included, is hung up and reported as given up.
void TDialUpForm::closeEvent(QCloseEvent* event)
{
    RedialTimer->stop();
    RedialTag = 0;
    if (Dialling) {
        Dialling = false;
        // Raised before the hang-up, so reports that the hang-up itself causes are dropped.
        ++Generation;
        if (Ras)
            Ras->HangUp();
        if (OnGaveUp)
            OnGaveUp();
    }
    QWidget::closeEvent(event);
}

void TDialUpForm::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget does not close on Escape the way a QDialog does.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
