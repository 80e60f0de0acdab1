#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// What one pop-up shows. A handler left empty means the part has no action.
struct THintRequest {
    int TypeIndex = -1; // icon of the message kind, -1 none
    QString WindowCaption;
    QString Title;
    QString Header;
    QString HeaderHint;
    QString Info;
    std::function<void()> OnHeaderClick;
    std::function<void()> OnTextClick;
    QString ButtonCaption;
    std::function<void()> OnButtonClick;
    QString MoreText;
    std::function<void()> OnMoreClick;
    enum TPosition { AtCursor = 0, BottomRight = 1, Centred = 2 };
    int Position = BottomRight;
    int DisplayTimeMs = 0; // below 1: the hint hide pause
    int Width = 0;         // below 101: the standard width with the background as it is
    bool BoldTitle = false;
    bool CloseOnTime = false;
    bool ShowOptions = false;
};

// The program's own notification window near the tray: a borderless stay-on-top window that fades in,
// shows a title, a kind icon, a header line, a text, a button and a "more" link, and closes itself once
// its time has passed and the mouse has moved (a window shown while the user is away waits for them).
class THintForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int StandardWidth = 212;
    static constexpr int StandardHeight = 136;
    static constexpr int TickMs = 250;
    static constexpr int HintHidePauseMs = 2500;
    static constexpr int FadeInMs = 800;

    THintForm();

    void Setup(const QString& backgroundFile, const QIcon& icon, const QList<QIcon>& kindImages,
               const QString& optionsHint, std::function<void()> onOptionsClick, const QString& closeHint);
    void ShowHint(const THintRequest& request);
    // One tick of the closing timer (every 250 ms while shown).
    void TimerTimer();

    // Where the cursor is; tests move it.
    std::function<QPoint()> CursorPos;

    QLabel* BackGroundImage;
    QLabel* CaptionLabel;
    QToolButton* CloseSpeedButton;
    QToolButton* OptionsSpeedButton;
    QLabel* TypeImage;
    QLabel* InfoHeader;
    QLabel* InfoText;
    QLabel* moreLabel;
    QPushButton* Button1;
    QTimer* Timer;

    int DisplayTime = 0;
    int Elapsed = 0;
    bool CloseOnTime = false;
    int CursorSum = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetWidth(int width);
    void FitHeader(const QString& text);
    void PlaceWindow(int mode);
    void LayOutInfoText();
    void Clicked(const std::function<void()>& handler);

    QPixmap BackgroundBitmap;
    QIcon Icon;
    QList<QIcon> KindImages;
    std::function<void()> OnOptionsClick;
    THintRequest Current;
    QPoint DragStart;
};
