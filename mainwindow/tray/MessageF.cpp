/*
 * Runs one reusable message box. The ways to show it share a path: set the widths, let PrepareBox
 * clear the buttons and measure the text, place the row below it, make the buttons, start the
 * count-down, then exec or show. A button carries its answer in its "result" property, and a
 * one-second timer gives the default button's answer or runs the count-down action.
 * CountdownAction and LinkMode decide what a click or a close does, so both are set before the box
 * opens. The action handler, the top-most condition and the skin's pictures are shared by all
 * boxes.
 */
#include "mainwindow/tray/MessageF.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/BoldFocusedButton.h"
#include "platform/PowerControl.h"
#include "platform/Shell.h"

namespace {

constexpr int ButtonWidth = 100;
constexpr int ButtonHeight = 30;
// Button 2 sits in the middle of the narrow box, as 117 + 50 is half of 334, and overlaps buttons
// 1 and 3. A narrow row is therefore either 2 alone or 1 with 3.
constexpr int ButtonLefts[4] = {50, 117, 184, 232};
constexpr int NarrowClientWidth = 334;
constexpr int NarrowLabelWidth = 281;

struct TButtonCaption {
    int TextID;
    const char* BuiltIn;
};
// Entries 0 to 5 stand for the button words, 6 to 8 for the link question's own buttons.
constexpr TButtonCaption ButtonCaptions[] = {
    {13011, "Ok"},
    {13012, "Yes"},
    {13013, "No"},
    {13014, "Cancel"},
    {13089, "Replace"},
    {13090, "Rename"},
    {13201, "Open in browser"},
    {13202, "Replace link"},
    {13203, "Download as HTML"},
};
// The values index ButtonCaptions, so both must keep the same order; ceLast is the count and the
// upper bound that ButtonCaption checks.
enum TCaptionEntry {
    ceOk,
    ceYes,
    ceNo,
    ceCancel,
    ceReplace,
    ceRename,
    ceOpenLink,
    ceReplaceLink,
    ceAsHTML,
    ceLast
};

// A static inside a function is made at first use, so a handler can be installed before any box
// exists. While it is empty, RunAction falls back on DefaultAction.
std::function<void(int)>& ActionHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

std::function<bool()>& TopMostCondition()
{
    static std::function<bool()> condition;
    return condition;
}

// Power actions without a main window; the main window's handler adds exit and hang-up.
void DefaultAction(int action)
{
    TPowerAction power;
    if (CountdownPowerAction(action, power))
        PowerControl()->RunPowerAction(power);
}

int ResultOf(const QPushButton* button)
{
    return button ? button->property("result").toInt() : 0;
}

// The link came from outside; anything but a web address could make the desktop's opener run or show a
// local file.
bool IsWebAddress(const QString& link)
{
    // QUrl finds no scheme in a link written without one, so such a link is refused as well.
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp");
}

// BitBtn1Click stores the link here before opening it, and AskIgnoredURL empties the entry once
// the question has ended.
void WriteIgnoringURL(const QString& value)
{
    T3RKRegistry registry(QStringLiteral("Kelvane"), IniFileName, PortableMode);
    registry.WriteSetting(QStringLiteral("IgnoringURL"), value);
}

} // namespace

bool CountdownPowerAction(int action, TPowerAction& power)
{
    // An action that is not in the table leaves `power` as it was, so callers must look at the
    // answer first.
    static constexpr std::pair<int, TPowerAction> actions[] = {
        {caShutDown, paPowerOff}, {caHibernate, paHibernate}, {caStandBy, paSuspend}};
    for (const auto& [countdown, powerAction] : actions) {
        if (countdown == action) {
            power = powerAction;
            return true;
        }
    }
    return false;
}

TMessageForm::TMessageForm(QWidget* owner, bool topMost) : QDialog(owner), TopMost(topMost)
{
    // The condition can only add to topMost and is asked once, at construction; a window that
    // opens later does not change this box.
    if (TopMostCondition() && TopMostCondition()())
        TopMost = true;
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(QStringLiteral("MessageForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowFlag(Qt::WindowStaysOnTopHint, TopMost);
    BuildControls();
}

TMessageForm::~TMessageForm() = default;

void TMessageForm::BuildControls()
{
    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setGeometry(48, 7, NarrowLabelWidth, 73);
    InfoLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    InfoLabel->setWordWrap(true);
    InfoLabel->setTextFormat(Qt::PlainText);
    QFont labelFont = InfoLabel->font();
    labelFont.setPointSizeF(labelFont.pointSizeF() * 1.1);
    InfoLabel->setFont(labelFont);

    InfoImage = new QLabel(this);
    InfoImage->setObjectName(QStringLiteral("InfoImage"));
    InfoImage->setGeometry(8, 8, 32, 32);

    Bevel = new QFrame(this);
    Bevel->setObjectName(QStringLiteral("Bevel"));
    Bevel->setFrameShape(QFrame::HLine);
    Bevel->setGeometry(51, 72, 65, 2);

    DontShowCheckBox = new QCheckBox(QStringLiteral("DontShowCheckBox"), this);
    DontShowCheckBox->setObjectName(QStringLiteral("DontShowCheckBox"));
    DontShowCheckBox->setGeometry(10, 80, 289, 20);
    // Hidden by an explicit call, because later code asks isHidden(), which tells this state even
    // while the box itself is not on the screen.
    DontShowCheckBox->hide();
    DontShowCheckBox->setEnabled(false);

    QPushButton** buttons[4] = {&BitBtn1, &BitBtn2, &BitBtn3, &BitBtn4};
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = new QPushButton(QStringLiteral("Ok"), this);
        button->setObjectName(QStringLiteral("BitBtn%1").arg(i + 1));
        button->setAutoDefault(true);
        BoldWhileFocused(button);
        connect(button, &QPushButton::clicked, this, [this, button] { ButtonClicked(button); });
        *buttons[i] = button;
    }

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TMessageForm::TimerTimer);
}

void TMessageForm::SetActionHandler(std::function<void(int)> handler)
{
    ActionHandler() = std::move(handler);
}

void TMessageForm::SetTopMostCondition(std::function<bool()> condition)
{
    TopMostCondition() = std::move(condition);
}

QString TMessageForm::ButtonCaption(int entry)
{
    if (entry < 0 || entry >= ceLast)
        return {};
    const QString text = InterfaceText(lsGeneralMessages, ButtonCaptions[entry].TextID);
    return text.isEmpty() ? QString::fromLatin1(ButtonCaptions[entry].BuiltIn) : text;
}

namespace {

QList<QPixmap>& SkinMessagePictures()
{
    static QList<QPixmap> pictures;
    return pictures;
}

} // namespace

void TMessageForm::SetSkinPictures(const QList<QPixmap>& pictures)
{
    SkinMessagePictures() = pictures;
}

QPixmap TMessageForm::MessagePicture(int icon)
{
    static const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxInformation,
        QStyle::SP_MessageBoxQuestion};
    if (icon < 0 || icon > 3)
        return {};
    // A skin may bring fewer than four pictures: with two, errors and warnings use them and the
    // other kinds take the style's.
    if (icon < SkinMessagePictures().size())
        return SkinMessagePictures()[icon];
    return QApplication::style()->standardIcon(pictures[icon]).pixmap(32, 32);
}

// The steps every box shares: all buttons hidden, picture, caption and the wrapped text.
void TMessageForm::PrepareBox(int icon, const QString& caption, const QString& text)
{
    // A box can be used again, so the answers and the default button of the previous message must
    // go first.
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) {
        button->hide();
        button->setEnabled(false);
        button->setProperty("result", 0);
    }
    DefaultButton = nullptr;
    InfoImage->setPixmap(MessagePicture(icon));
    setWindowTitle(caption);
    InfoLabel->setText(text);
    // The height is measured for the label's present width, so the caller has to set that before.
    // 100000 leaves the height open, and an empty text still gets one line.
    const QRect bounds = InfoLabel->fontMetrics().boundingRect(QRect(0, 0, InfoLabel->width(), 100000),
                                                               Qt::AlignHCenter | Qt::TextWordWrap, text);
    InfoLabel->resize(InfoLabel->width(), std::max(bounds.height() + 4, InfoLabel->fontMetrics().height()));
}

// Bevel, check box and button row below the text; the window ends 7 pixels below the buttons.
void TMessageForm::PlaceButtonsBelowText()
{
    const int labelBottom = InfoLabel->geometry().bottom() + 1;
    const int imageBottom = InfoImage->geometry().bottom() + 1;
    int top = labelBottom + 15;
    const bool withCheckBox = !DontShowCheckBox->isHidden();
    Bevel->setVisible(withCheckBox);
    if (withCheckBox) {
        Bevel->move(Bevel->x(), std::max(labelBottom, imageBottom) + 10);
        DontShowCheckBox->move(DontShowCheckBox->x(), Bevel->geometry().bottom() + 1 + 6);
        top = DontShowCheckBox->geometry().bottom() + 1 + 8;
    }
    // The picture can reach lower than a short text. A label 20 high at 7 ends at 27, which gives
    // 42; the picture ends at 40, so the buttons start at 50 and the window is 50 + 30 + 7 = 87
    // high.
    top = std::max(top, imageBottom + 10);
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        button->move(button->x(), top);
    DontShowCheckBox->resize(ClientWidth - DontShowCheckBox->x() - 10, DontShowCheckBox->height());
    Bevel->resize(InfoLabel->width() - 10, Bevel->height());
    setFixedSize(ClientWidth, top + ButtonHeight + 7);
}

void TMessageForm::MakeButton(QPushButton* button, int result, const QString& caption)
{
    button->setProperty("result", result);
    button->setText(caption);
    button->setEnabled(true);
    button->show();
}

// Words are found as parts of the texts, in this order; NO and CANCEL share the third button.
void TMessageForm::SetupButtons(const QString& buttons, const QString& defaultWord, const QString& yesCaption,
                                const QString& renameCaption)
{
    // For "YES NO" with the default "NO", button 1 answers 6, button 3 answers 7 and the
    // count-down runs on button 3. Where two words claim one button, the later block wins: "NO"
    // with "CANCEL" leaves button 3 as Cancel with the answer 2.
    const bool replace = buttons.contains(QLatin1String("REPLACE"));
    if (buttons.contains(QLatin1String("OK"))) {
        // The single word "OK" takes the middle button; in a longer text OK stands first.
        QPushButton* ok = buttons.size() == 2 ? BitBtn2 : BitBtn1;
        MakeButton(ok, 1, ButtonCaption(ceOk));
        if (defaultWord.contains(QLatin1String("OK")))
            DefaultButton = ok;
    }
    if (buttons.contains(QLatin1String("YES")) || replace) {
        MakeButton(BitBtn1, 6, ButtonCaption(replace ? ceReplace : ceYes));
        if (defaultWord.contains(QLatin1String("YES")) || defaultWord.contains(QLatin1String("REPLACE")))
            DefaultButton = BitBtn1;
        if (!yesCaption.isEmpty())
            BitBtn1->setText(yesCaption);
    }
    if (buttons.contains(QLatin1String("RENAME"))) {
        MakeButton(BitBtn2, 7, renameCaption.isEmpty() ? ButtonCaption(ceRename) : renameCaption);
        if (defaultWord.contains(QLatin1String("RENAME")))
            DefaultButton = BitBtn2;
    }
    if (buttons.contains(QLatin1String("NO"))) {
        MakeButton(BitBtn3, 7, ButtonCaption(ceNo));
        if (defaultWord.contains(QLatin1String("NO")))
            DefaultButton = BitBtn3;
    }
    if (buttons.contains(QLatin1String("CANCEL"))) {
        MakeButton(BitBtn3, 2, ButtonCaption(ceCancel));
        if (defaultWord.contains(QLatin1String("CANCEL")))
            DefaultButton = BitBtn3;
    }
    // A default word that names no shown button would leave the count-down without an answer.
    if (!DefaultButton)
        for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3})
            if (!button->isHidden() && !DefaultButton)
                DefaultButton = button;
}

void TMessageForm::StartCountdown(int seconds)
{
    // -1 stands for no count-down and for one that has run out. The caption is kept without its
    // number, so that each tick can write a new one behind it; the default button must be chosen
    // by then.
    TimerTag = seconds > 0 ? seconds : -1;
    DefaultCaption = DefaultButton ? DefaultButton->text() : QString();
    if (seconds > 0)
        Timer->start();
    else
        Timer->stop();
}

int TMessageForm::Run(bool nonModal)
{
    if (nonModal) {
        show();
        return 0;
    }
    return exec();
}

int TMessageForm::ShowMessage(int icon, const QString& caption, const QString& text, int seconds,
                              const QString& buttons, const QString& defaultButton, bool nonModal,
                              const QString& yesCaption, const QString& renameCaption)
{
    // Undoes what an earlier count-down notice or link question set, or clicks would be led to
    // their handling.
    CountdownAction = caNone;
    LinkMode = false;
    const bool replace = buttons.contains(QLatin1String("REPLACE"));
    const int width = replace ? 145 : ButtonWidth;
    QPushButton* const buttonRow[4] = {BitBtn1, BitBtn2, BitBtn3, BitBtn4};
    for (int i = 0; i < 4; ++i)
        buttonRow[i]->setGeometry(ButtonLefts[i], 88, i < 3 ? width : ButtonWidth, ButtonHeight);
    const bool wide = text.size() > 100 || replace;
    ClientWidth = wide ? 501 : NarrowClientWidth;
    InfoLabel->resize(wide ? 450 : NarrowLabelWidth, InfoLabel->height());
    if (wide) {
        // The row is laid out from the middle. With REPLACE the buttons are 145 wide: button 2
        // starts at 250 - 72 = 178, button 1 at 23 and button 3 at 333, ending at 478 of 501.
        BitBtn2->move(ClientWidth / 2 - BitBtn2->width() / 2, BitBtn2->y());
        BitBtn1->move(BitBtn2->x() - 10 - BitBtn1->width(), BitBtn1->y());
        BitBtn3->move(BitBtn2->x() + BitBtn2->width() + 10, BitBtn3->y());
    }
    PrepareBox(icon, caption, text);
    PlaceButtonsBelowText();
    SetupButtons(buttons, defaultButton, yesCaption, renameCaption);
    StartCountdown(seconds);
    return Run(nonModal);
}

int TMessageForm::ShowMessageResult(int& result, int icon, const QString& caption, const QString& text,
                                    int seconds, const QString& buttons, const QString& defaultButton,
                                    bool nonModal, const QString& yesCaption, const QString& renameCaption)
{
    result = ShowMessage(icon, caption, text, seconds, buttons, defaultButton, nonModal, yesCaption,
                         renameCaption);
    return result;
}

int TMessageForm::ShowWithOptionCheck(int icon, const QString& caption, const QString& text, int seconds,
                                      const QString& buttons, const QString& defaultButton,
                                      const QString& checkCaption, bool& option, bool nonModal,
                                      const QString& yesCaption, const QString& renameCaption)
{
    const bool offered = option;
    if (offered) {
        DontShowCheckBox->setText(checkCaption);
        DontShowCheckBox->setEnabled(true);
        DontShowCheckBox->setChecked(false);
        DontShowCheckBox->show();
    }
    const int result = ShowMessage(icon, caption, text, seconds, buttons, defaultButton, nonModal, yesCaption,
                                   renameCaption);
    // The tick counts whatever the answer was, Cancel included. The option is cleared even where
    // there are no program options to save.
    if (offered && DontShowCheckBox->isChecked()) {
        option = false;
        if (ProgrammOptions())
            ProgrammOptions()->SaveOptions();
    }
    return result;
}

int TMessageForm::ShowWithCheckBox(int icon, const QString& caption, const QString& text, int seconds,
                                   const QString& buttons, const QString& defaultButton,
                                   const QString& checkCaption, bool& ticked, bool nonModal,
                                   const QString& yesCaption, const QString& renameCaption)
{
    if (ticked) {
        DontShowCheckBox->setText(checkCaption);
        DontShowCheckBox->setEnabled(true);
        DontShowCheckBox->setChecked(true);
        DontShowCheckBox->show();
    }
    const int result = ShowMessage(icon, caption, text, seconds, buttons, defaultButton, nonModal, yesCaption,
                                   renameCaption);
    // A modal box is closed by now, so isVisible() would be false even for an offered check box. A
    // hidden one always yields false.
    ticked = !DontShowCheckBox->isHidden() && DontShowCheckBox->isChecked();
    return result;
}

void TMessageForm::ShowCountdownAction(int icon, const QString& caption, const QString& text, int seconds,
                                       int action)
{
    LinkMode = false;
    // Changing a window flag hides a window that is on the screen; the show() at the end brings it
    // up with the new flag.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A box used before may have left its buttons anywhere: OK and Cancel sit side by side, centred.
    ClientWidth = NarrowClientWidth;
    InfoLabel->resize(NarrowLabelWidth, InfoLabel->height());
    BitBtn1->setGeometry(ClientWidth / 2 - ButtonWidth - 5, 88, ButtonWidth, ButtonHeight);
    BitBtn3->setGeometry(ClientWidth / 2 + 5, 88, ButtonWidth, ButtonHeight);
    PrepareBox(icon, caption, text);
    CountdownAction = action;
    PlaceButtonsBelowText();
    MakeButton(BitBtn1, 1, ButtonCaption(ceOk));
    MakeButton(BitBtn3, 2, ButtonCaption(ceCancel));
    DefaultButton = BitBtn1;
    StartCountdown(seconds);
    show();
}

int TMessageForm::AskIgnoredURL(int icon, const QString& caption, const QString& text, int seconds,
                                QString& url)
{
    CountdownAction = caNone;
    LinkMode = true;
    LinkURL = url;
    ClientWidth = 534;
    // In whole numbers 281 * 17 / 10 is 477. The four buttons, each 120 wide, then start at 12,
    // 142, 272 and 402.
    InfoLabel->resize(NarrowLabelWidth * 17 / 10, InfoLabel->height());
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        button->resize(120, ButtonHeight);
    BitBtn2->move(ClientWidth / 2 - BitBtn2->width() - 5, 88);
    BitBtn1->move(BitBtn2->x() - 10 - BitBtn1->width(), 88);
    BitBtn3->move(BitBtn2->x() + BitBtn2->width() + 10, 88);
    BitBtn4->move(BitBtn3->x() + BitBtn3->width() + 10, 88);
    PrepareBox(icon, caption, text);
    DontShowCheckBox->hide();
    PlaceButtonsBelowText();
    // The first two carry 0 because their clicks do not use it: one leaves the question open, the
    // other ends it with 1 after an entry.
    MakeButton(BitBtn1, 0, ButtonCaption(ceOpenLink));
    MakeButton(BitBtn2, 0, ButtonCaption(ceReplaceLink));
    MakeButton(BitBtn3, 6, ButtonCaption(ceAsHTML));
    MakeButton(BitBtn4, 2, ButtonCaption(ceCancel));
    DefaultButton = BitBtn4;
    StartCountdown(seconds);
    const int result = exec();
    // Cleared for every answer, so that the link does not stay stored after the question.
    WriteIgnoringURL(QString());
    if (result == 1)
        url = LinkURL;
    return result;
}

void TMessageForm::ReplaceLink(const QString& url)
{
    if (!LinkMode)
        return;
    // Set before done(1), because AskIgnoredURL reads LinkURL as soon as its exec returns.
    LinkURL = url;
    done(1);
}

int TMessageForm::SecondsLeft() const
{
    return TimerTag;
}

void TMessageForm::TimerTimer()
{
    // A closed or hidden box never answers or acts later.
    if (!isVisible()) {
        Timer->stop();
        return;
    }
    // With 3 seconds four ticks write (3), (2), (1) and (0); the fifth finds -1 and answers.
    if (TimerTag != -1) {
        if (DefaultButton)
            DefaultButton->setText(DefaultCaption + QStringLiteral(" (") + QString::number(TimerTag) + ')');
        // A count-down notice that is not the active window shifts by 7 pixels right and down at
        // each tick.
        if (CountdownAction != caNone && !isActiveWindow())
            move(x() + 7, y() + 7);
        --TimerTag;
        return;
    }
    Timer->stop();
    if (CountdownAction == caNone)
        done(ResultOf(DefaultButton));
    else
        RunAction();
}

void TMessageForm::AnswerByDefault()
{
    Timer->stop();
    done(CountdownAction == caNone ? ResultOf(DefaultButton) : 2);
}

// Without dial-up connections the count-down and OK lead to the same action.
void TMessageForm::RunAction()
{
    const int action = CountdownAction;
    // The timer stops and the box goes before the handler is called, as the action may end the
    // program; a late tick cannot run it a second time.
    Timer->stop();
    hide();
    if (ActionHandler())
        ActionHandler()(action);
    else
        DefaultAction(action);
}

// In a link question buttons 3 and 4 end the box with their own answers, 6 and 2; elsewhere button
// 3 goes through close().
void TMessageForm::ButtonClicked(QPushButton* button)
{
    if (button == BitBtn1)
        BitBtn1Click();
    else if (button == BitBtn2)
        BitBtn2Click();
    else if (LinkMode)
        done(ResultOf(button));
    else
        BitBtn3Click();
}

void TMessageForm::BitBtn1Click()
{
    if (CountdownAction != caNone) {
        RunAction();
        return;
    }
    if (LinkMode) {
        // Opening the page does not answer the question: the box stays, a running count-down goes
        // on and the focus moves to button 2.
        WriteIgnoringURL(LinkURL);
        if (IsWebAddress(LinkURL))
            ShellOpenDocument(LinkURL);
        if (BitBtn2->isVisible())
            BitBtn2->setFocus();
        return;
    }
    done(ResultOf(BitBtn1));
}

void TMessageForm::BitBtn2Click()
{
    if (!LinkMode) {
        done(ResultOf(BitBtn2));
        return;
    }
    // A tick that comes while the entry is open finds the box hidden and stops the timer, so the
    // count-down cannot answer in the meantime.
    hide();
    bool confirmed = false;
    const QString entry = QInputDialog::getText(parentWidget(), InterfaceText(lsDownloadMessages, 20132),
                                                InterfaceText(lsDownloadMessages, 20133), QLineEdit::Normal,
                                                LinkURL, &confirmed);
    if (confirmed && !entry.trimmed().isEmpty()) {
        LinkURL = entry;
        done(1);
        return;
    }
    show();
}

// The third button closes the box: its answer is 2 whether it says NO or CANCEL.
void TMessageForm::BitBtn3Click()
{
    if (CountdownAction != caNone || BitBtn3->isVisible())
        close();
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    // Other keys go to QDialog, where Enter presses the default button. Esc is not passed on, as
    // QDialog would end the box with 0 instead of 2.
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    // An OK-only box cannot be left with Esc; the link question takes the key and does nothing.
    if (!LinkMode && BitBtn3->isVisible())
        BitBtn3Click();
    event->accept();
}

void TMessageForm::closeEvent(QCloseEvent* event)
{
    Timer->stop();
    event->accept();
    // A count-down notice runs without exec, so no caller waits for an answer: it is hidden and
    // its action is dropped.
    if (CountdownAction != caNone) {
        hide();
        return;
    }
    done(2);
}

void TMessageForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done at show time, so that exec and show both start with the focus on the button chosen for
    // this message.
    if (DefaultButton) {
        DefaultButton->setDefault(true);
        DefaultButton->setFocus();
    }
}
