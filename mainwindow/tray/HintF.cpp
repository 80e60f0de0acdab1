/*
 * Shows a small notice window that fades in, waits and closes itself, or closes on a click and
 * runs the action tied to it. Setup supplies the pictures and the options action shared by the
 * notices, so it belongs before the first ShowHint. ShowHint refills the same window for each
 * request: it keeps the request in Current, sets the width, fills the widgets, arranges and places
 * them, then shows the window and starts the timer. From then on TimerTimer decides when to close,
 * while the button and the linked labels go through Clicked.
 */
#include "mainwindow/tray/HintF.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kCaptionStrip = 22; // the top strip that drags the window like a caption
constexpr int kTypeTop = 24;
constexpr int kTypeSize = 32;

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

QToolButton* MakeCornerButton(QWidget* parent, const char* name, int left, const QIcon& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(left, 2, 18, 18);
    button->setAutoRaise(true);
    button->setIcon(icon);
    return button;
}

// The labels are reused from one notice to the next, so the plain case has to restore the arrow
// cursor and the application's text colour.
void SetLinkStyle(QLabel* label, bool link, const char* linkColour)
{
    label->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     link ? QColor(linkColour) : QGuiApplication::palette().color(QPalette::WindowText));
    label->setPalette(palette);
}

} // namespace

THintForm::THintForm() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("HintForm");
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A notice left open (it waits for the mouse) must not keep the program running after its main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    setPalette(palette);
    setFixedSize(StandardWidth, StandardHeight);
    // Both PlaceWindow and TimerTimer ask this function for the cursor, so replacing it changes
    // both.
    CursorPos = [] { return QCursor::pos(); };

    // Created first, so it lies beneath the widgets made after it.
    BackGroundImage = MakeLabel(this, "BackGroundImage", rect());
    CaptionLabel = MakeLabel(this, "CaptionLabel", {24, 5, 145, 14});
    CloseSpeedButton = MakeCornerButton(this, "CloseSpeedButton", 192,
                                        style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    OptionsSpeedButton = MakeCornerButton(this, "OptionsSpeedButton", 173,
                                          style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    TypeImage = MakeLabel(this, "TypeImage", {3, kTypeTop, kTypeSize, kTypeSize});
    InfoHeader = MakeLabel(this, "InfoHeader", {40, 32, StandardWidth - 45, 16});
    QFont bold = InfoHeader->font();
    bold.setBold(true);
    InfoHeader->setFont(bold);
    InfoText = MakeLabel(this, "InfoText", {8, 57, 199, 45});
    InfoText->setWordWrap(true);
    InfoText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Plain text keeps markup in a request's text from being interpreted; it is shown as it
    // stands.
    InfoText->setTextFormat(Qt::PlainText);
    InfoHeader->setTextFormat(Qt::PlainText);
    moreLabel = MakeLabel(this, "moreLabel", {100, 89, 104, 14});
    moreLabel->setAlignment(Qt::AlignRight);
    moreLabel->setCursor(Qt::PointingHandCursor);
    Button1 = new QPushButton(this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(48, 106, 113, 22);
    Button1->setCursor(Qt::PointingHandCursor);
    Timer = new QTimer(this);
    Timer->setInterval(TickMs);

    // A QLabel has no signal for a plain click, so eventFilter turns mouse releases on these three
    // into clicks.
    for (QLabel* label : {InfoHeader, InfoText, moreLabel})
        label->installEventFilter(this);
    connect(Timer, &QTimer::timeout, this, &THintForm::TimerTimer);
    connect(CloseSpeedButton, &QToolButton::clicked, this, &QWidget::close);
    connect(OptionsSpeedButton, &QToolButton::clicked, this, [this] {
        if (OnOptionsClick)
            OnOptionsClick();
    });
    // Current is read at the time of the click, so the button runs the handler of the notice then
    // on show.
    connect(Button1, &QPushButton::clicked, this, [this] { Clicked(Current.OnButtonClick); });
}

void THintForm::Setup(const QString& backgroundFile, const QIcon& icon, const QList<QIcon>& kindImages,
                      const QString& optionsHint, std::function<void()> onOptionsClick,
                      const QString& closeHint)
{
    // A file that cannot be loaded leaves a null pixmap, and SetWidth then paints only the window
    // colour.
    BackgroundBitmap = QPixmap(backgroundFile);
    Icon = icon;
    KindImages = kindImages;
    OnOptionsClick = std::move(onOptionsClick);
    OptionsSpeedButton->setToolTip(optionsHint);
    CloseSpeedButton->setToolTip(closeHint);
}

void THintForm::SetWidth(int width)
{
    // Widths up to 100, zero and negative ones included, select the standard size; 101 and more
    // are taken as given.
    const bool standard = width < 101;
    setFixedSize(standard ? StandardWidth : width, StandardHeight);
    QPixmap background(size());
    // A new QPixmap has undefined content, so it is filled before the pictures go on top.
    background.fill(palette().color(QPalette::Window));
    QPainter painter(&background);
    if (!BackgroundBitmap.isNull()) {
        if (standard)
            painter.drawPixmap(0, 0, BackgroundBitmap);
        else
            painter.drawPixmap(QRect(0, 0, width, BackgroundBitmap.height()), BackgroundBitmap);
    }
    if (!Icon.isNull())
        painter.drawPixmap(3, 3, Icon.pixmap(16, 16));
    // Painting has to end before the label takes the pixmap.
    painter.end();
    BackGroundImage->setGeometry(rect());
    BackGroundImage->setPixmap(background);
    CloseSpeedButton->move(this->width() - 20, 2);
    OptionsSpeedButton->move(this->width() - 39, 2);
    CaptionLabel->setFixedWidth(OptionsSpeedButton->x() - CaptionLabel->x() - 2);
}

// A header too wide for the window keeps its first ten characters, "..." and as much of its end as fits.
void THintForm::FitHeader(const QString& text)
{
    const int room = width() - InfoHeader->x() - 5;
    const QFontMetrics metrics(InfoHeader->font());
    QString shown = text;
    if (metrics.horizontalAdvance(shown) > room) {
        // The dots replace the eleventh and twelfth characters and take up places 10 to 12, so
        // place 13 is the first of the tail. "ABCDEFGHIJKLMNOP" becomes "ABCDEFGHIJ...MNOP" and
        // then loses M, N and so on, until it fits, no tail is left or 201 characters are gone.
        shown = text.left(10) + QStringLiteral("...") + text.mid(12);
        for (int i = 0; i < 201 && metrics.horizontalAdvance(shown) > room && shown.size() > 13; ++i)
            shown.remove(13, 1);
    }
    InfoHeader->setText(shown);
    InfoHeader->setFixedWidth(room);
}

void THintForm::ShowHint(const THintRequest& request)
{
    Current = request;
    // The width comes first because fitting the header, centring the button and placing the other
    // parts all measure against it.
    SetWidth(request.Width);
    setWindowTitle(request.WindowCaption);
    CloseOnTime = request.CloseOnTime;
    Timer->stop();
    // Hiding a visible window makes the later show() raise a new show event, so the fade-in runs
    // again for the new notice.
    if (isVisible())
        hide();
    DisplayTime = request.DisplayTimeMs < 1 ? HintHidePauseMs : request.DisplayTimeMs;
    QFont titleFont = CaptionLabel->font();
    titleFont.setBold(request.BoldTitle);
    CaptionLabel->setFont(titleFont);
    CaptionLabel->setText(request.Title);
    // An index outside the list, such as -1, means a notice without a type picture.
    const bool typed = request.TypeIndex >= 0 && request.TypeIndex < KindImages.size();
    TypeImage->setVisible(typed);
    if (typed)
        TypeImage->setPixmap(KindImages[request.TypeIndex].pixmap(kTypeSize, kTypeSize));
    OptionsSpeedButton->setVisible(OnOptionsClick && request.ShowOptions);
    InfoHeader->setVisible(!request.Header.isEmpty());
    FitHeader(request.Header);
    InfoHeader->setToolTip(request.HeaderHint);
    SetLinkStyle(InfoHeader, bool(request.OnHeaderClick), "blue");
    InfoText->setText(request.Info);
    SetLinkStyle(InfoText, bool(request.OnTextClick), "navy");
    Button1->setVisible(!request.ButtonCaption.isEmpty());
    // The window itself is still hidden here, so isVisible() would be false; isVisibleTo(this)
    // tells whether the button will appear along with the window.
    Button1->setEnabled(Button1->isVisibleTo(this));
    Button1->setText(request.ButtonCaption);
    Button1->setFixedWidth(Button1->fontMetrics().horizontalAdvance(request.ButtonCaption) + 20);
    Button1->move((width() - Button1->width()) / 2, Button1->y());
    // The link needs both a text and a handler; with either missing it is hidden and InfoText may
    // use its room.
    const bool more = !request.MoreText.isEmpty() && request.OnMoreClick;
    moreLabel->setVisible(more);
    moreLabel->setEnabled(more);
    moreLabel->setText(request.MoreText);
    SetLinkStyle(moreLabel, true, "blue");
    moreLabel->move(width() - moreLabel->width() - 8, moreLabel->y());
    // Depends on which widgets were made visible above, so it has to follow them.
    LayOutInfoText();
    PlaceWindow(request.Position);
    show();
    raise();
    // Zero also tells the first tick to take a new reference position of the cursor.
    Elapsed = 0;
    Timer->start();
}

// Any mode other than the two named ones centres the window in the primary screen's available
// area. The size must be final by now, since each position is worked out from it.
void THintForm::PlaceWindow(int mode)
{
    const QPoint cursor = CursorPos();
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect work = primary ? primary->availableGeometry() : QRect(0, 0, 800, 600);
    const QRect desktop = primary ? primary->virtualGeometry() : work;
    QPoint place;
    if (mode == THintRequest::AtCursor)
        place = cursor;
    else if (mode == THintRequest::BottomRight)
        place = {work.width() - width() - 15, work.height() - height() - 3};
    else
        place = {work.x() + (work.width() - width()) / 2, work.y() + (work.height() - height()) / 2};
    const QRect screen = primary ? primary->geometry() : desktop;
    // Two cases count: running past the whole desktop, and starting on the primary screen but
    // reaching over its right edge onto a neighbour. The 1 is added because QRect::right() is the
    // last pixel inside. On a screen 1920 wide with the cursor at 1850, a window 210 wide would
    // end at 2060, so it moves to 1640 and ends at the cursor.
    const bool crossesRight = place.x() + width() > desktop.right() + 1 ||
                              (screen.contains(place) && place.x() + width() > screen.right() + 1);
    if (crossesRight)
        place.setX(cursor.x() - width());
    // Downwards only the desktop's lower edge counts; the window then ends at the cursor's height
    // instead of starting there.
    if (place.y() + height() > desktop.bottom() + 1)
        place.setY(cursor.y() - height());
    move(place);
}

void THintForm::LayOutInfoText()
{
    // With a type picture or a header the text starts at 24 + 32 + 1 = 57, otherwise at 24.
    const bool below = TypeImage->isVisibleTo(this) || InfoHeader->isVisibleTo(this);
    const int top = below ? kTypeTop + kTypeSize + 1 : kTypeTop;
    int bottom = height() - 2;
    // The link is tested first because it sits higher than the button, at 89 against 106. With a
    // header and a link the text gets 87 - 57 = 30 pixels; with a header and only the button, 104
    // - 57 = 47.
    if (moreLabel->isVisibleTo(this))
        bottom = moreLabel->y() - 2;
    else if (Button1->isVisibleTo(this))
        bottom = Button1->y() - 2;
    InfoText->setGeometry(8, top, width() - 13, qMax(0, bottom - top));
}

void THintForm::TimerTimer()
{
    const QPoint cursor = CursorPos();
    const int sum = cursor.x() + cursor.y();
    // Each new count takes a new reference, so only movement since its start counts as a sign of
    // the user.
    if (Elapsed == 0)
        CursorSum = sum;
    const bool moved = sum != CursorSum;
    // When the time is up, a notice without CloseOnTime still waits for the mouse to have moved,
    // so it is not lost while nobody is there.
    if (Elapsed >= DisplayTime && (CloseOnTime || moved)) {
        Timer->stop();
        close();
        return;
    }
    // The count starts again while the cursor rests on the window, and when the time is up but the mouse
    // has not moved since the count began: the user is away.
    if (frameGeometry().contains(cursor) || Elapsed >= DisplayTime)
        Elapsed = 0;
    else
        Elapsed += TickMs;
}

void THintForm::Clicked(const std::function<void()>& handler)
{
    // The argument can refer into Current, which a handler that shows another notice overwrites,
    // so a copy is run. Closing comes before the call; otherwise a notice opened by the handler
    // would be closed at once.
    const std::function<void()> call = handler;
    close();
    if (call)
        call();
}

bool THintForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    // InfoText is the fallback of this choice, so a label newly given this filter needs a case of
    // its own or it would run the text's handler.
    const std::function<void()>& handler = label == InfoHeader  ? Current.OnHeaderClick
                                           : label == moreLabel ? Current.OnMoreClick
                                                                : Current.OnTextClick;
    if (!label || !handler)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease) {
        Clicked(handler);
        return true;
    }
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        QFont font = label->font();
        // The long text is never underlined, though as a link it has the hand and the colour;
        // leaving a label removes the line again.
        font.setUnderline(event->type() == QEvent::Enter && label != InfoText);
        label->setFont(font);
    }
    return QWidget::eventFilter(watched, event);
}

void THintForm::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A drag starts only in the top strip, left of the corner buttons; (-1, -1) marks a press that
    // must not move the window.
    DragStart = at.y() < kCaptionStrip && at.x() < OptionsSpeedButton->x() ? at : QPoint(-1, -1);
}

void THintForm::mouseMoveEvent(QMouseEvent* event)
{
    if (DragStart.x() >= 0 && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - DragStart);
}

void THintForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Platforms without window opacity (the offscreen one) show it at once.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(FadeInMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The animation deletes itself at its end, so repeated notices do not pile them up on the
    // window.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void THintForm::hideEvent(QHideEvent* event)
{
    // Stops the count however the window was hidden; ShowHint starts it again after show().
    Timer->stop();
    QWidget::hideEvent(event);
}
