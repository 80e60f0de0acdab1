#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TMyRas;

// The window of a dial-up in progress: it logs every state the connection reports, redials after a
// failure with a count-down, hangs up a line slower than the minimum speed, and tells its owner when the
// line is up or when it gave up. One window is reused for every dial-up; only one runs at a time.
class TDialUpForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int MarkMinimized = 333;
    static constexpr int MarkKeptOpen = 666;

    explicit TDialUpForm(QWidget* owner = nullptr);
    ~TDialUpForm() override;

    void Dial(const QString& entryName, TMyRas* ras, int maxAttempts, int pauseSeconds,
              const QString& callbackNumber);
    void ApplyLanguageTexts();

    // Told once per dial-up: the line is up, or dialling was given up.
    std::function<void()> OnConnected;
    std::function<void()> OnGaveUp;

    // One notification of the dial-up service, on this window's thread.
    void RasNotify(int state, int error);
    void RedialTimerTimer();
    void AdditionalSpeedButtonClick(bool pressed);
    void CancelSpeedButtonClick() { close(); }

    bool IsDialling() const { return Dialling; }
    int Attempts() const { return Attempt; }
    int RedialSecondsLeft() const { return RedialTag; }
    bool LogShown() const;
    int Tag = 0; // MarkMinimized while the program is minimised, MarkKeptOpen once connected then

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void AddLog(const QString& text, bool isError);
    void Redial();
    // Starts one attempt; notifications of earlier attempts are dropped from then on.
    bool StartAttempt();
    QString StateText(int state) const;
    QString Text(int id) const;

    QLabel* DialUpImage = nullptr;
    QLabel* StateLabel = nullptr;
    QPlainTextEdit* DialUpLogMemo = nullptr;
    QPushButton* CancelSpeedButton = nullptr;
    QPushButton* AdditionalSpeedButton = nullptr;
    QTimer* RedialTimer = nullptr;
    int RedialTag = 0;

    int Attempt = 0;
    TMyRas* Ras = nullptr;
    QString EntryName;
    QString CallbackNumber;
    bool Dialling = false;
    int MaxAttempts = 0;
    int PauseSeconds = 0;
    quint64 Generation = 0;
};
