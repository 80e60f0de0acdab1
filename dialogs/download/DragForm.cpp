#include "dialogs/download/DragForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QToolTip>
#include <QWindow>
#include <cmath>

#include "core/AddDownloadOptions.h"
#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/LinkDropTarget.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/XMLFunc.h"
#include "engine/LinkParameters.h"

namespace {

constexpr int DefaultWidth = 134;
constexpr int DefaultGraphHeight = 60;
constexpr int FadeSteps = 6;
constexpr int FadeStepMs = 40;

// The skin's colours of the basket.
const QColor BackgroundColor(0x10, 0x18, 0x28);
const QColor InfoColor(0x30, 0xc0, 0x40);
const QColor NullSpeedColor(0x80, 0x80, 0x80);
const QColor HighlightedColor(0x33, 0x99, 0xff);
const QColor TextColor(Qt::white);
const QColor TextShadowColor(Qt::black);
const QColor ButtonColor(0xd0, 0xd0, 0xd0);

QString Text(int section, int id)
{
    return Language() ? Language()->GetText(section, id) : QString();
}

T3RKRegistry* Store()
{
    TProgrammOptions* options = ProgrammOptions();
    return options ? options->Registry.get() : nullptr;
}

QString Read(const QString& name)
{
    T3RKRegistry* store = Store();
    return store ? store->ReadSetting(name) : QString();
}

void Write(const QString& name, const QString& value)
{
    if (T3RKRegistry* store = Store())
        store->WriteSetting(name, value);
}

// "No" is off; any other value, or none, is on (written as an empty value).
bool ReadFlag(const QString& name)
{
    return Read(name) != "No";
}

void WriteFlag(const QString& name, bool on)
{
    Write(name, on ? QString() : QStringLiteral("No"));
}

// Up to 1048576 bytes in kilobytes ("0.0 KB"), above in megabytes ("0.00 MB").
QString Amount(qint64 bytes, int kilobyteDecimals)
{
    if (bytes <= 1048576)
        return QString::number(double(bytes) / 1024, 'f', kilobyteDecimals) + " KB";
    return QString::number(double(bytes) / 1048576, 'f', 2) + " MB";
}

int Percent(const TRunningDownload& d)
{
    return d.Size > 0 ? int(double(d.DownloadedSize) / double(d.Size) * 100) : 0;
}

// The fade-in target: the more see-through the basket, the further it fades.
int FadeTarget(int opacity)
{
    if (opacity <= 40)
        return int((opacity + 50) / 100.0 * 255);
    if (opacity >= 60)
        return 255;
    return int((opacity + 40) / 100.0 * 255);
}

} // namespace

TLinkDragDropForm::TLinkDragDropForm(IDropBasketHost& host)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), Host(host)
{
    setObjectName("LinkDragDropForm");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    bool ok = false;
    const int stored = Read("BAlphaBlend").toInt(&ok);
    SetOpacity(Read("BAlphaBlend").isEmpty() ? 60 : ok ? qBound(10, stored, 90) : 50);
    ButtonsWidthValue = ReadFlag("USBButtons") ? 17 : 0;
    Highlight = ReadFlag("USBHighlight");
    ShowLines = ReadFlag("USBLines");
    FirstHint = Read("ShowCUPHint").isEmpty();
    RestorePlacement();
    DropTarget = std::make_unique<TLinkDropTarget>(
        this, [this](const TDragDropInfo& info) { Dropped(info); }, true);
    BuildMenus();
    ApplyLanguageTexts();
    FollowLanguage(this, &TLinkDragDropForm::ApplyLanguageTexts);
}

TLinkDragDropForm::~TLinkDragDropForm()
{
    StorePlacement();
}

void TLinkDragDropForm::RestorePlacement()
{
    GraphHeightValue = DefaultGraphHeight;
    int width = DefaultWidth;
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1024, 768);
    bool ok = true;
    const auto read = [&ok](const QString& name, int fallback) {
        const QString value = Read(name);
        if (!ok || value.isEmpty())
            return fallback;
        const int number = value.toInt(&ok);
        return ok ? number : fallback;
    };
    // A value that is not a number ends the restoring there.
    GraphHeightValue = read("LDDFormHeight", DefaultGraphHeight);
    width = read("LDDFormWidth", DefaultWidth);
    resize(width, GraphHeightValue + Lines * LineHeight + 1);
    const int top = read("LDDFormTop", screen.height() - height() - 40);
    const int left = read("LDDFormLeft", screen.width() - width - 10);
    QPoint at(left, top);
    const QPoint corner = at + QPoint(width, height());
    if (corner.x() > screen.right())
        at.rx() -= corner.x() - screen.right() + 10;
    if (corner.y() > screen.bottom())
        at.ry() -= corner.y() - screen.bottom() + 20;
    move(at);
}

void TLinkDragDropForm::StorePlacement()
{
    Write("LDDFormTop", QString::number(y()));
    Write("LDDFormLeft", QString::number(x()));
    Write("LDDFormHeight", QString::number(GraphHeightValue));
    Write("LDDFormWidth", QString::number(width()));
}

void TLinkDragDropForm::SetOpacity(int percent)
{
    Opacity = percent;
    CurrentAlpha = NormalAlpha();
    setWindowOpacity(CurrentAlpha / 255.0);
}

void TLinkDragDropForm::BuildMenus()
{
    BasketPopupMenu = new QMenu(this);
    BasketPopupMenu->setObjectName("BasketPopupMenu");
    OptionsMenu = new QMenu(BasketPopupMenu);
    OptionsMenu->setObjectName("BasketOptionsMenuItem");
    const auto item = [this](const char* name, bool checked, auto click) {
        QAction* action = OptionsMenu->addAction(QString());
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::triggered, this, click);
        return action;
    };
    TProgrammOptions* options = ProgrammOptions();
    AutoSHMenuItem =
        item("AutoSHMenuItem", options && options->UseAutoShowHideForFloatingWindow, [](bool on) {
            if (TProgrammOptions* o = ProgrammOptions()) {
                o->UseAutoShowHideForFloatingWindow = on;
                o->SaveOptions();
            }
        });
    HighLightMenuItem = item("HighLightMenuItem", Highlight, [this](bool on) {
        Highlight = on;
        WriteFlag("USBHighlight", on);
    });
    HideLinesMenuItem = item("HideLinesMenuItem", ShowLines, [this](bool on) {
        ShowLines = on;
        ResizeForLines(true);
        WriteFlag("USBLines", on);
    });
    ShowBMenuItem = item("ShowBMenuItem", ButtonsWidthValue > 0, [this](bool on) {
        ButtonsWidthValue = on ? 16 : 0;
        resize(qMax(width(), ButtonsWidthValue + 43), height());
        ResizeForLines(true);
        WriteFlag("USBButtons", on);
    });
    NormalizeSizeMenuItem = OptionsMenu->addAction(QString());
    NormalizeSizeMenuItem->setObjectName("NormalizeSizeMenuItem");
    connect(NormalizeSizeMenuItem, &QAction::triggered, this, [this] {
        GraphHeightValue = DefaultGraphHeight;
        resize(DefaultWidth, height());
        Lines = 0;
        ResizeForLines(true);
    });
    connect(OptionsMenu, &QMenu::aboutToShow, this, [this] {
        NormalizeSizeMenuItem->setEnabled(GraphHeightValue != DefaultGraphHeight || width() != DefaultWidth);
    });
    TranslucentMenuItem = OptionsMenu->addMenu(QString());
    TranslucentMenuItem->setObjectName("TranslucentMenuItem");
    auto* group = new QActionGroup(TranslucentMenuItem);
    for (int percent = 10; percent <= 90; percent += 10) {
        // The item shows how see-through the basket is; its tag is the opacity.
        QAction* action = TranslucentMenuItem->addAction(QString::number(percent) + "%");
        const int opacity = 100 - percent;
        action->setCheckable(true);
        action->setChecked(opacity == Opacity);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, opacity] {
            SetOpacity(opacity);
            Write("BAlphaBlend", QString::number(opacity));
        });
    }
    connect(BasketPopupMenu, &QMenu::aboutToShow, this, [this] {
        BasketPopupMenu->clear();
        BasketPopupMenu->addActions(Host.MenuActions());
        BasketPopupMenu->addSeparator();
        BasketPopupMenu->addMenu(OptionsMenu);
    });
}

void TLinkDragDropForm::ApplyLanguageTexts()
{
    OptionsMenu->setTitle(Text(lsOtherForms, 31210));
    HideLinesMenuItem->setText(Text(lsOtherForms, 31211));
    NormalizeSizeMenuItem->setText(Text(lsOtherForms, 31212));
    TranslucentMenuItem->setTitle(Text(lsOtherForms, 31213));
    ShowBMenuItem->setText(Text(lsOtherForms, 31217));
    AutoSHMenuItem->setText(Text(lsOtherForms, 31218));
    HighLightMenuItem->setText(Text(lsOtherForms, 31219));
    HintPrefix = Text(lsOtherForms, 31220) + "\r\n";
    setToolTip(Text(lsOtherForms, 31220));
    SizeWord = Text(lsGeneralMessages, 13074);
}

void TLinkDragDropForm::ResizeForLines(bool force)
{
    const int lines = ShowLines ? qMin(int(Running.size()), MaxLines) : 0;
    if (!force && lines == Lines)
        return;
    Lines = lines;
    resize(width(), Lines * LineHeight + GraphHeightValue + 1);
}

void TLinkDragDropForm::Redraw(const std::vector<TRunningDownload>& running, int scale)
{
    FadeOutCheck();
    Running = running;
    if (scale > 0)
        Scale = scale;
    ResizeForLines(false);
    update();
}

bool TLinkDragDropForm::InGraph(const QPoint& at) const
{
    return at.x() >= 1 && at.y() >= 1 && at.x() < width() - ButtonsWidthValue && at.y() < GraphHeightValue;
}

int TLinkDragDropForm::LineAt(const QPoint& at) const
{
    if (Lines == 0 || at.y() <= GraphHeightValue || at.x() < 0 || at.x() >= width())
        return -1;
    const int line = (at.y() - GraphHeightValue - 1) / LineHeight;
    return line < Lines ? line : -1;
}

void TLinkDragDropForm::Fade(int target)
{
    const int start = CurrentAlpha;
    const int step = int(std::lround((target - start) / 7.0));
    for (int i = 0; i < FadeSteps; ++i) {
        CurrentAlpha = qBound(0, CurrentAlpha + step, 255);
        setWindowOpacity(CurrentAlpha / 255.0);
        QApplication::processEvents();
        QThread::msleep(FadeStepMs);
    }
    CurrentAlpha = target;
    setWindowOpacity(CurrentAlpha / 255.0);
}

void TLinkDragDropForm::FadeIn()
{
    const int target = FadeTarget(Opacity);
    if (!Highlight || CurrentAlpha == target)
        return;
    FadeInSecond = qMax(1, Host.TimerSeconds());
    Fade(target);
    FadedAlpha = CurrentAlpha;
}

void TLinkDragDropForm::FadeOutCheck()
{
    if (FadeInSecond == 0 || Host.TimerSeconds() <= FadeInSecond + 1 ||
        frameGeometry().contains(QCursor::pos()))
        return;
    FadeInSecond = 0;
    Fade(NormalAlpha());
}

QString TLinkDragDropForm::LineHint(int line) const
{
    if (line < 0 || line >= int(Running.size()))
        return {};
    const TRunningDownload& d = Running[line];
    QString hint = FirstHint ? HintPrefix : QString();
    hint += QString::number(line + 1) + ". " + d.Name + " - ";
    if (d.Size > 0 || d.DownloadedSize == 0)
        hint += QString::number(Percent(d)) + "% ";
    else
        hint += Amount(d.DownloadedSize, 1);
    if (d.Size > 0)
        hint += " " + SizeWord + " " + Amount(d.Size, 1);
    const QString speed = QString::number(d.Speed / 1024.0, 'f', 1);
    return hint + ". " + Text(lsMainForm, 12035).replace("%1", speed);
}

void TLinkDragDropForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    PaintGraph(painter);
    if (ButtonsWidthValue > 0)
        PaintButtons(painter);
    PaintLines(painter);
}

void TLinkDragDropForm::PaintGraph(QPainter& painter)
{
    const int graphWidth = width() - ButtonsWidthValue;
    painter.fillRect(0, 0, graphWidth, GraphHeightValue, BackgroundColor);
    QFont font("Tahoma");
    font.setPixelSize(11);
    painter.setFont(font);
    const QString scale = " " + QString::number(Scale / 1024) + " KB/s ";
    const int x = graphWidth - painter.fontMetrics().horizontalAdvance(scale) + 3;
    const int baseline = 1 + painter.fontMetrics().ascent();
    painter.setPen(TextShadowColor);
    painter.drawText(x, baseline, scale);
    painter.setPen(TextColor);
    painter.drawText(x - 1, baseline - 1, scale);
}

void TLinkDragDropForm::PaintButtons(QPainter& painter)
{
    const int h = int(std::lrint(GraphHeightValue / 2.0));
    const int left = width() - ButtonsWidthValue;
    const QIcon icons[2] = {style()->standardIcon(QStyle::SP_ArrowUp),
                            style()->standardIcon(QStyle::SP_MediaPlay)};
    for (int i = 0; i < 2; ++i) {
        painter.fillRect(left + 1, h * i, ButtonsWidthValue - 1, h,
                         HoveredButton == i ? HighlightedColor : palette().button().color());
        painter.fillRect(QRect(QPoint(left + 2, h * i + 1), QPoint(width() - 1, h * (i + 1) - 1)),
                         ButtonColor);
        icons[i].paint(&painter, left + 3, int(std::lrint(h * (i + 0.5))) - 6, 12, 12);
    }
}

void TLinkDragDropForm::PaintLines(QPainter& painter)
{
    for (int i = 0; i < Lines && i < int(Running.size()); ++i) {
        const TRunningDownload& d = Running[i];
        const int c = GraphHeightValue + LineHeight * i;
        painter.fillRect(0, c + 1, width(), LineHeight,
                         HoveredLine == i ? HighlightedColor : palette().button().color());
        painter.fillRect(QRect(QPoint(1, c + 2), QPoint(width() - 1, c + 6)), BackgroundColor);
        int length = d.Size > 0 ? int(double(d.DownloadedSize) / double(d.Size) * (width() - 2)) + 1 : 3;
        length = qMax(length, 3);
        painter.fillRect(QRect(QPoint(1, c + 2), QPoint(length, c + 6)),
                         d.Speed < 1 ? NullSpeedColor : InfoColor);
    }
}

void TLinkDragDropForm::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const bool topButton =
        ButtonsWidthValue > 0 && at.x() >= width() - ButtonsWidthValue && at.y() < GraphHeightValue / 2;
    if (topButton && event->button() == Qt::LeftButton) {
        BasketPopupMenu->popup(event->globalPosition().toPoint());
        return;
    }
    if (!InGraph(at))
        return QWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        BasketPopupMenu->popup(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
    }
}

void TLinkDragDropForm::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (InGraph(event->position().toPoint()))
        Host.ShowMinimizeAction();
}

void TLinkDragDropForm::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (InGraph(at))
        FadeIn();
    const int line = LineAt(at);
    const int h = qMax(1, GraphHeightValue / 2);
    const int button = line < 0 && ButtonsWidthValue > 0 && at.x() >= width() - ButtonsWidthValue &&
                               at.y() < GraphHeightValue
                           ? at.y() / h
                           : -1;
    if (line != HoveredLine || button != HoveredButton) {
        HoveredLine = line;
        HoveredButton = button;
        update();
    }
    if (line >= 0)
        QToolTip::showText(event->globalPosition().toPoint(), LineHint(line), this);
    else if (button == 0)
        QToolTip::showText(event->globalPosition().toPoint(), Text(lsOtherForms, 31214), this);
    else
        QToolTip::hideText();
}

void TLinkDragDropForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    GraphHeightValue = qMax(1, height() - Lines * LineHeight - 1);
    setMinimumSize(ButtonsWidthValue + 43, Lines * LineHeight + 43);
    setMaximumSize(ButtonsWidthValue + 236, Lines * LineHeight + 78);
}

void TLinkDragDropForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Host.BasketClosed();
}

// A link opens the add-download window at once; what came with it may name mirrors, a referer or a
// description, never where the file goes, a hidden start or a login. Text and HTML wait for the next
// timer tick's link import.
void TLinkDragDropForm::Dropped(const TDragDropInfo& info)
{
    if (info.Kind != TDragDropInfo::Link) {
        Host.TakeDroppedText(info.Kind, info.URL);
        Write("UseAutoGetDescriptionFromIE", "0");
        return;
    }
    QString url = info.URL;
    QString parameters;
    TAddDownloadOptions given;
    if (StripDownloadExtension(url, parameters) && !parameters.isEmpty()) {
        if (AddMirrorsFromParams(url, parameters))
            return;
        ParseAddDownloadOptions(parameters, given);
    }
    const QString description = info.Description.isEmpty() ? given.Description : info.Description;
    if (IAddDownloadWindows* windows = AddDownloadWindows())
        windows->OpenLink(url, BuildLinkOptionsText(url, given.Referer, given.Cookies, description), true);
}
