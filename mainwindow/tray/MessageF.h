#pragma once

#include <QDialog>
#include <functional>

#include "platform/PowerControl.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// Actions of a count-down notice, carried out when its time runs out or OK is pressed.
enum TCountdownAction {
    caNone = -1,
    caShutDown = 0,
    caHangUp = 1,
    caExit = 2,
    caHangUpAndExit = 12,
    caHibernate = 13,
    caStandBy = 14,
};
// The power action of a count-down action; false for the others.
bool CountdownPowerAction(int action, TPowerAction& power);

// The program's own message box: a picture, a text, up to four buttons named by words ("OK", "YES", "NO",
// "CANCEL", "REPLACE", "RENAME"), a default button that counts down and then answers for the user, and
// optionally a "do not ask again" check box. Answers 1 OK, 6 YES/REPLACE, 7 RENAME (and NO when the
// count-down picks it), 2 for cancel, a click on NO, Esc and closing.
class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* owner = nullptr, bool topMost = false);
    ~TMessageForm() override;

    // Answers the modal result, or 0 at once for a non-modal box (which is then only shown).
    // seconds <= 0: no count-down.
    int ShowMessage(int icon, const QString& caption, const QString& text, int seconds,
                    const QString& buttons, const QString& defaultButton, bool nonModal = false,
                    const QString& yesCaption = {}, const QString& renameCaption = {});
    int ShowMessageResult(int& result, int icon, const QString& caption, const QString& text, int seconds,
                          const QString& buttons, const QString& defaultButton, bool nonModal = false,
                          const QString& yesCaption = {}, const QString& renameCaption = {});
    // With the option on, the box offers to switch it off; a ticked box clears it and saves the settings.
    int ShowWithOptionCheck(int icon, const QString& caption, const QString& text, int seconds,
                            const QString& buttons, const QString& defaultButton, const QString& checkCaption,
                            bool& option, bool nonModal = false, const QString& yesCaption = {},
                            const QString& renameCaption = {});
    // With `ticked` true on entry the box shows, ticked; `ticked` receives its state afterwards.
    int ShowWithCheckBox(int icon, const QString& caption, const QString& text, int seconds,
                         const QString& buttons, const QString& defaultButton, const QString& checkCaption,
                         bool& ticked, bool nonModal = false, const QString& yesCaption = {},
                         const QString& renameCaption = {});
    // Non-modal notice with OK and Cancel that carries out `action` when it runs out or on OK.
    void ShowCountdownAction(int icon, const QString& caption, const QString& text, int seconds, int action);
    // The question for a link that answered with a page: 1 a replacement link was entered (in `url`), 6
    // download the page as HTML, 2 cancel or the count-down ran out.
    int AskIgnoredURL(int icon, const QString& caption, const QString& text, int seconds, QString& url);
    // Ends an open link question as if the user had entered `url`.
    void ReplaceLink(const QString& url);
    // The link an open link question is about.
    QString CurrentLink() const { return LinkURL; }

    // Nobody can answer: the count-down ends at once with the default answer. A count-down action is not
    // carried out; its notice just closes.
    void AnswerByDefault();
    // One count-down step (the timer's handler, also driven by tests).
    void TimerTimer();
    int SecondsLeft() const;

    // Carries out a count-down action; the main window installs its own (exit, power, hang-up).
    static void SetActionHandler(std::function<void(int action)> handler);
    // True while a window the message box must stay above is visible (the add-download windows).
    static void SetTopMostCondition(std::function<bool()> condition);
    // The captions of the button words and the link question's buttons, from the interface texts.
    static QString ButtonCaption(int entry);
    // The picture of a message kind (0 error, 1 warning, 2 information, 3 question).
    static QPixmap MessagePicture(int icon);
    // The skin's pictures of the four kinds (error, warning, information, question); empty: the style's.
    static void SetSkinPictures(const QList<QPixmap>& pictures);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void PrepareBox(int icon, const QString& caption, const QString& text);
    void PlaceButtonsBelowText();
    void MakeButton(QPushButton* button, int result, const QString& caption);
    void SetupButtons(const QString& buttons, const QString& defaultButton, const QString& yesCaption,
                      const QString& renameCaption);
    void StartCountdown(int seconds);
    int Run(bool nonModal);
    void RunAction();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void ButtonClicked(QPushButton* button);

    QLabel* InfoLabel = nullptr;
    QLabel* InfoImage = nullptr;
    QFrame* Bevel = nullptr;
    QCheckBox* DontShowCheckBox = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QTimer* Timer = nullptr;
    int TimerTag = -1;

    QPushButton* DefaultButton = nullptr;
    QString DefaultCaption;
    int CountdownAction = caNone;
    bool LinkMode = false;
    bool TopMost = false;
    QString LinkURL;
    int ClientWidth = 334;
};
