/*
 * Shows a small floating basket with the speed graph, two buttons and a progress line for running
 * downloads, and takes dropped links. Redraw brings in the current list, then adjusts the window's
 * height, its mask and its picture in that order. One Paint routine serves both the screen and the
 * mask, so the window's outline follows what is drawn. Mouse positions are turned into a line or
 * button number, and commands go to the host by download ID. Fading runs the event loop, so other
 * handlers of this window can run inside it. Size, place and display choices are kept in the
 * settings store.
 */
#include "dialogs/download/DragForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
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
#include "engine/list/LinkParameters.h"

namespace {

constexpr int DefaultWidth = 134;
constexpr int DefaultGraphHeight = 60;
// A fade holds its caller for about 240 ms: six steps of 40 ms, with events handled in between.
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

// An invalid colour means the skin does not set it, and the basket's own colour is used.
QColor Or(const QColor& skin, const QColor& own)
{
    return skin.isValid() ? skin : own;
}

// Null while there are no options or no registry. Read then yields an empty string, which callers
// take as "not set", and Write does nothing.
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
    // The limit itself still counts as kilobytes: 1048576 gives "1024.0 KB" with one decimal,
    // 1572864 gives "1.50 MB". The decimals argument does not affect megabytes.
    if (bytes <= 1048576)
        return QString::number(double(bytes) / 1024, 'f', kilobyteDecimals) + " KB";
    return QString::number(double(bytes) / 1048576, 'f', 2) + " MB";
}

int Percent(const TRunningDownload& d)
{
    // Cut off rather than rounded, so 999 of 1000 bytes is 99 and 100 appears only once all bytes
    // are there. An unknown size gives 0.
    return d.Size > 0 ? int(double(d.DownloadedSize) / double(d.Size) * 100) : 0;
}

// The fade-in target: the more see-through the basket, the further it fades.
int FadeTarget(int opacity)
{
    // The result is an alpha from 0 to 255. Opacity 10 rises to 60 percent, which is 153; opacity
    // 50 rises to 90 percent, which is 229; from 60 on the basket becomes fully opaque.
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
    // Without tracking, moves would arrive only while a button is held, and hovering could neither
    // highlight, show hints nor fade the basket in.
    setMouseTracking(true);
    bool ok = false;
    const int stored = Read("BAlphaBlend").toInt(&ok);
    // Nothing stored means 60 and text that is no number means 50. A number is held within 10 to
    // 90, so "95" becomes 90.
    SetOpacity(Read("BAlphaBlend").isEmpty() ? 60 : ok ? qBound(10, stored, 90) : 50);
    ButtonsWidthValue = ReadFlag("USBButtons") ? 17 : 0;
    Highlight = ReadFlag("USBHighlight");
    ShowLines = ReadFlag("USBLines");
    FirstHint = Read("ShowCUPHint").isEmpty();
    Look = Host.Look();
    RestorePlacement();
    DropTarget = std::make_unique<TLinkDropTarget>(
        this, [this](const TDragDropInfo& info) { Dropped(info); }, true);
    // Installed after the drop target, so it sees the drags first.
    installEventFilter(this);
    // The menus come first because ApplyLanguageTexts writes into their items.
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
    // The shared ok flag carries a failure forward: if the width is "abc", it and the top and left
    // read after it all take their defaults, while the height read before it stands. A missing
    // value uses its default without stopping the rest.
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
    // The size is set before the place is read, as the default top is measured from the window's
    // height. With no lines the height is 61, which on a 768 pixel screen gives 768 - 61 - 40 =
    // 667.
    resize(width, GraphHeightValue + Lines * LineHeight + 1);
    const int top = read("LDDFormTop", screen.height() - height() - 40);
    const int left = read("LDDFormLeft", screen.width() - width - 10);
    QPoint at(left, top);
    const QPoint corner = at + QPoint(width, height());
    // A window reaching past the right edge is moved back to 10 pixels before it. With the edge at
    // 1023, a left of 950 and a width of 134, the corner is 1084 and left drops by 71 to 879. The
    // bottom works alike with 20 pixels.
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
    // The graph's height is stored rather than the window's, so the lines of downloads running at
    // the end do not enlarge the graph next time.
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
    // triggered passes the new check state to the handler. Setting the initial check does not emit
    // it, so building the menu writes no settings.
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
        // Forced, so the height and mask are worked out again even if the number of lines stays
        // the same.
        ResizeForLines(true);
        WriteFlag("USBLines", on);
    });
    ShowBMenuItem = item("ShowBMenuItem", ButtonsWidthValue > 0, [this](bool on) {
        ButtonsWidthValue = on ? 16 : 0;
        // The graph keeps at least 43 pixels beside the buttons, the same minimum that resizeEvent
        // sets. The forced call after it renews the mask even when the width did not change.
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
        // Compared each time the menu opens, since the user can resize the basket between two
        // openings.
        NormalizeSizeMenuItem->setEnabled(GraphHeightValue != DefaultGraphHeight || width() != DefaultWidth);
    });
    TranslucentMenuItem = OptionsMenu->addMenu(QString());
    TranslucentMenuItem->setObjectName("TranslucentMenuItem");
    // The group lets one item be checked at a time. Picking "30%" sets and stores opacity 70; a
    // stored value between the tens, such as 55, leaves every item unchecked.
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
    // Rebuilt at every opening from the host's current actions. clear() deletes just the actions
    // this menu owns, such as the separators; the options submenu's action belongs to that submenu
    // and can be added again.
    connect(BasketPopupMenu, &QMenu::aboutToShow, this, [this] {
        QList<QAction*> before, after;
        Host.TrayMenuActions(before, after);
        BasketPopupMenu->clear();
        BasketPopupMenu->addActions(before);
        BasketPopupMenu->addSeparator();
        BasketPopupMenu->addMenu(OptionsMenu);
        BasketPopupMenu->addSeparator();
        BasketPopupMenu->addActions(after);
    });
    BuildDownloadMenu();
    StartDownloadsPopupMenu = new QMenu(this);
    StartDownloadsPopupMenu->setObjectName("StartDownloadsPopupMenu");
    connect(StartDownloadsPopupMenu, &QMenu::aboutToShow, this, &TLinkDragDropForm::FillStartMenu);
}

void TLinkDragDropForm::BuildDownloadMenu()
{
    DownloadPopupMenu = new QMenu(this);
    DownloadPopupMenu->setObjectName("DownloadPopupMenu");
    const auto item = [this](const char* name, const char* action, TBasketCommand command) {
        QAction* added = DownloadPopupMenu->addAction(QString());
        added->setObjectName(name);
        // Remembered with its action's name so that PrepareDownloadMenu can fetch the current
        // caption before each opening. The name item passes null because its text is made from the
        // download.
        if (action)
            CaptionedItems.append({added, QString::fromLatin1(action)});
        connect(added, &QAction::triggered, this, [this, command] {
            // The menu's download, by ID: it may have finished or gone while the menu was open.
            Host.RunOnDownload(DownloadPopupMenu->property("DownloadID").toInt(), command);
        });
        return added;
    };
    DownloadNameMenuItem = item("DownloadNameMenuItem", nullptr, TBasketCommand::ShowProgress);
    DownloadPopupMenu->addSeparator();
    item("PauseMenuItem", "PauseAction", TBasketCommand::Pause);
    item("DeleteMenuItem", "DeleteAction", TBasketCommand::Delete);
    SheduleMenuItem = item("SheduleMenuItem", "SheduleFileAction", TBasketCommand::Schedule);
    SheduleMenuItem->setCheckable(true);
    // Made apart from the others because it calls PreviewMediaDownload instead of RunOnDownload,
    // and that same call supplies its caption.
    PreviewMenuItem = DownloadPopupMenu->addAction(QString());
    PreviewMenuItem->setObjectName("PreviewMenuItem");
    connect(PreviewMenuItem, &QAction::triggered, this, [this] {
        QString caption;
        Host.PreviewMediaDownload(DownloadPopupMenu->property("DownloadID").toInt(), false, caption);
    });
    DownloadPopupMenu->addSeparator();
    item("CopyURLMenuItem", "CopyURLAction", TBasketCommand::CopyURL);
    item("PropertiesMenuItem", "PropertiesAction", TBasketCommand::Properties);
}

bool TLinkDragDropForm::PrepareDownloadMenu(int line)
{
    // False tells the caller that no download stands on that line; mousePressEvent then opens the
    // basket's menu instead.
    if (line < 0 || line >= int(Running.size()))
        return false;
    const TRunningDownload& d = Running[line];
    // The ID is kept, not the line number, because Redraw may replace Running while the menu is
    // open.
    DownloadPopupMenu->setProperty("DownloadID", d.ID);
    DownloadNameMenuItem->setText(QString::number(line + 1) + ". " + d.Name + " - " +
                                  QString::number(Percent(d)) + "%");
    SheduleMenuItem->setChecked(d.Scheduled);
    QString preview;
    PreviewMenuItem->setEnabled(Host.PreviewMediaDownload(d.ID, true, preview));
    PreviewMenuItem->setText(preview);
    // An empty caption from the host hides the item altogether; a caption without a possible
    // preview leaves it visible but disabled.
    PreviewMenuItem->setVisible(!preview.isEmpty());
    for (const auto& [menuItem, action] : CaptionedItems)
        menuItem->setText(Host.ActionCaption(action));
    // The first opening of this menu ends the introductory hint, both for this run and, through
    // the store, for later ones.
    if (FirstHint) {
        FirstHint = false;
        Write("ShowCUPHint", "No");
    }
    return true;
}

// Paused, failed and queued downloads, newest at the top unless new ones go to the end of the list.
void TLinkDragDropForm::FillStartMenu()
{
    StartDownloadsPopupMenu->clear();
    QAction* header = StartDownloadsPopupMenu->addAction(InterfaceText(lsOtherForms, 31216));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    StartDownloadsPopupMenu->setDefaultAction(header);
    QAction* separator = StartDownloadsPopupMenu->addSeparator();
    const TProgrammOptions* options = ProgrammOptions();
    // With IAddItemToBegin set, a snapshot of A, B, C is listed in that order; without it each
    // entry goes in above the one before, giving C, B, A.
    const bool append = options && options->IAddItemToBegin;
    QAction* below = nullptr;
    for (const TQueuedDownload& d : Host.QueueSnapshot()) {
        const int percent = d.Size > 0 ? int(double(d.DownloadedSize) / double(d.Size) * 100) : 0;
        QString caption = d.Name + " - " + QString::number(percent) + "%";
        if (d.Size > 0)
            caption += " " + SizeWord + " " + Amount(d.Size, 2);
        // Owned by the menu, so the clear() at the next opening frees it. Its handler copies the
        // ID, as the snapshot is gone by the time of a click.
        auto* action = new QAction(d.Picture, caption, StartDownloadsPopupMenu);
        const int id = d.ID;
        connect(action, &QAction::triggered, this,
                [this, id] { Host.RunOnDownload(id, TBasketCommand::StartOrPause); });
        if (append) {
            StartDownloadsPopupMenu->addAction(action);
        } else {
            // Each one goes right below the separator.
            const QList<QAction*> items = StartDownloadsPopupMenu->actions();
            // Null when the separator is still the last item, and insertAction with null appends.
            below =
                items.indexOf(separator) + 1 < items.size() ? items[items.indexOf(separator) + 1] : nullptr;
            StartDownloadsPopupMenu->insertAction(below, action);
        }
    }
}

void TLinkDragDropForm::ApplyLanguageTexts()
{
    OptionsMenu->setTitle(InterfaceText(lsOtherForms, 31210));
    HideLinesMenuItem->setText(InterfaceText(lsOtherForms, 31211));
    NormalizeSizeMenuItem->setText(InterfaceText(lsOtherForms, 31212));
    TranslucentMenuItem->setTitle(InterfaceText(lsOtherForms, 31213));
    ShowBMenuItem->setText(InterfaceText(lsOtherForms, 31217));
    AutoSHMenuItem->setText(InterfaceText(lsOtherForms, 31218));
    HighLightMenuItem->setText(InterfaceText(lsOtherForms, 31219));
    // The line break puts this text on a row above the download's own hint in LineHint.
    HintPrefix = InterfaceText(lsOtherForms, 31220) + "\r\n";
    setToolTip(InterfaceText(lsOtherForms, 31220));
    SizeWord = InterfaceText(lsGeneralMessages, 13074);
}

void TLinkDragDropForm::ResizeForLines(bool force)
{
    const int lines = ShowLines ? qMin(int(Running.size()), MaxLines) : 0;
    if (!force && lines == Lines)
        return;
    // Lines must change before the resize, because resizeEvent takes the graph's height as what
    // the lines leave over. With the old count the graph would grow or shrink by the difference.
    Lines = lines;
    resize(width(), Lines * LineHeight + GraphHeightValue + 1);
    // Needed here too, since a resize to the same size brings no resizeEvent.
    UpdateMask();
}

void TLinkDragDropForm::Redraw(const std::vector<TRunningDownload>& running, int scale)
{
    // A fade started here handles events, and those still meet the old Running and Lines together.
    // The new list is taken over afterwards.
    FadeOutCheck();
    Running = running;
    // Zero or less keeps the last known scale on the graph.
    if (scale > 0)
        Scale = scale;
    Look = Host.Look();
    ResizeForLines(false);
    UpdateMask();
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
    // A seventh of the way per step, for six steps: from 100 to 170 the step is 10, the loop ends
    // at 160 and the assignment after it closes the gap. That also absorbs the rounding of the
    // step.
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
    // Zero means that no fade-out is due, so a timer still at zero is stored as 1. It is set
    // before the fade, whose event handling can reach FadeOutCheck.
    FadeInSecond = qMax(1, Host.TimerSeconds());
    Fade(target);
    FadedAlpha = CurrentAlpha;
}

void TLinkDragDropForm::FadeOutCheck()
{
    // After a fade-in at second 10 the basket stays through second 11 and may fade from 12 on,
    // once the pointer has left it.
    if (FadeInSecond == 0 || Host.TimerSeconds() <= FadeInSecond + 1 ||
        frameGeometry().contains(QCursor::pos()))
        return;
    // Cleared first, because the fade handles events and another FadeOutCheck among them would
    // start a second fade.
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
    // A download of unknown size that already has data shows the amount instead of a percentage:
    // 2048 bytes give "2.0 KB". With no data yet it shows "0% ".
    if (d.Size > 0 || d.DownloadedSize == 0)
        hint += QString::number(Percent(d)) + "% ";
    else
        hint += Amount(d.DownloadedSize, 1);
    if (d.Size > 0)
        hint += " " + SizeWord + " " + Amount(d.Size, 1);
    const QString speed = QString::number(d.Speed / 1024.0, 'f', 1);
    return hint + ". " + InterfaceText(lsMainForm, 12035).replace("%1", speed);
}

void TLinkDragDropForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint(painter);
}

void TLinkDragDropForm::Paint(QPainter& painter)
{
    // The button face is the colour UpdateMask cuts out, so whatever is not painted over from here
    // on becomes a hole in the window.
    painter.fillRect(rect(), palette().button());
    PaintGraph(painter);
    if (ButtonsWidthValue > 0)
        PaintButtons(painter);
    PaintLines(painter);
}

// The window shows what it paints in any colour but the button face, the skin's pictures included.
void TLinkDragDropForm::UpdateMask()
{
    QImage frame(size(), QImage::Format_RGB32);
    {
        QPainter painter(&frame);
        Paint(painter);
    }
    // The bitmap's set pixels, which the region takes, are the ones the mask image leaves clear.
    const QRgb seeThrough = palette().button().color().rgb();
    const QRegion shown(QBitmap::fromImage(frame.createMaskFromColor(seeThrough, Qt::MaskInColor)));
    // An unchanged outline is not set again, which spares the window system a new shape at each
    // redraw.
    if (shown != mask())
        setMask(shown);
}

void TLinkDragDropForm::PaintGraph(QPainter& painter)
{
    const int graphWidth = width() - ButtonsWidthValue;
    painter.fillRect(0, 0, graphWidth, GraphHeightValue, Or(Look.BackgroundColor, BackgroundColor));
    if (!Look.Graph.isNull()) {
        if (!Look.Cart.isNull())
            painter.drawImage(QPoint(width() - 24 - ButtonsWidthValue, 11), Look.Cart);
        // The graph's own background colour is see-through, so the cart shows behind it.
        QImage graph = Look.Graph.convertToFormat(QImage::Format_ARGB32);
        // Pixels are compared without their alpha and matches become fully transparent. The
        // conversion to ARGB32 above is what allows reading each row as QRgb values.
        if (Look.TransparentColor.isValid())
            for (int y = 0; y < graph.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(graph.scanLine(y));
                for (int x = 0; x < graph.width(); ++x)
                    if ((line[x] & RGB_MASK) == (Look.TransparentColor.rgb() & RGB_MASK))
                        line[x] = 0;
            }
        // A basket narrower than the graph shows the graph's newest part rather than all of it squeezed.
        if (width() < DefaultWidth)
            graph = graph.copy(0, 0, graphWidth, graph.height());
        painter.drawImage(QRect(0, 0, graphWidth, GraphHeightValue), graph);
    }
    QFont font("Tahoma");
    font.setPixelSize(11);
    painter.setFont(font);
    // Scale is in bytes per second and is cut to whole kilobytes: 51200 reads "50 KB/s". The
    // shadow is drawn first and the text one pixel up and left over it.
    const QString scale = " " + QString::number(Scale / 1024) + " KB/s ";
    const int x = graphWidth - painter.fontMetrics().horizontalAdvance(scale) + 3;
    const int baseline = 1 + painter.fontMetrics().ascent();
    painter.setPen(Or(Look.TextShadowColor, TextShadowColor));
    painter.drawText(x, baseline, scale);
    painter.setPen(Or(Look.TextColor, TextColor));
    painter.drawText(x - 1, baseline - 1, scale);
}

void TLinkDragDropForm::PaintButtons(QPainter& painter)
{
    const int h = int(std::lrint(GraphHeightValue / 2.0));
    const int left = width() - ButtonsWidthValue;
    // The style's icons are fetched again only after a style change; the skin's own pictures take
    // precedence over them.
    if (ButtonIconsStyle != style()) {
        ButtonIconsStyle = style();
        StyleButtonIcons[0] = style()->standardIcon(QStyle::SP_ArrowUp);
        StyleButtonIcons[1] = style()->standardIcon(QStyle::SP_MediaPlay);
    }
    const QIcon icons[2] = {Look.TopButton.isNull() ? StyleButtonIcons[0] : Look.TopButton,
                            Look.BottomButton.isNull() ? StyleButtonIcons[1] : Look.BottomButton};
    for (int i = 0; i < 2; ++i) {
        painter.fillRect(left + 1, h * i, ButtonsWidthValue - 1, h,
                         HoveredButton == i ? Or(Look.HighlightedColor, HighlightedColor)
                                            : palette().button().color());
        // The inner face leaves a rim of the first fill at the top and left. The rim shows the
        // highlight on the hovered button, and otherwise the button face, which the mask removes.
        painter.fillRect(QRect(QPoint(left + 2, h * i + 1), QPoint(width() - 1, h * (i + 1) - 1)),
                         Or(Look.ButtonColor, ButtonColor));
        // Centres a 12 pixel icon in its half: with a height of 30 the icons start at 9 and 39.
        icons[i].paint(&painter, left + 3, int(std::lrint(h * (i + 0.5))) - 6, 12, 12);
    }
}

void TLinkDragDropForm::PaintLines(QPainter& painter)
{
    for (int i = 0; i < Lines && i < int(Running.size()); ++i) {
        const TRunningDownload& d = Running[i];
        const int c = GraphHeightValue + LineHeight * i;
        painter.fillRect(0, c + 1, width(), LineHeight,
                         HoveredLine == i ? Or(Look.HighlightedColor, HighlightedColor)
                                          : palette().button().color());
        painter.fillRect(QRect(QPoint(1, c + 2), QPoint(width() - 1, c + 6)),
                         Or(Look.BackgroundColor, BackgroundColor));
        // At width 134 a half-finished download gives 66 + 1 = 67 and a finished one 133, the last
        // pixel column. An unknown size, or very little data, shows a stub of 3 pixels.
        int length = d.Size > 0 ? int(double(d.DownloadedSize) / double(d.Size) * (width() - 2)) + 1 : 3;
        length = qMax(length, 3);
        painter.fillRect(QRect(QPoint(1, c + 2), QPoint(length, c + 6)),
                         d.Speed < 1 ? Or(Look.NullSpeedColor, NullSpeedColor)
                                     : Or(Look.InfoColor, InfoColor));
    }
}

int TLinkDragDropForm::ButtonAt(const QPoint& at) const
{
    if (ButtonsWidthValue == 0 || at.x() < width() - ButtonsWidthValue || at.y() < 0 ||
        at.y() >= GraphHeightValue)
        return -1;
    // The upper half is 0 and the lower 1. With an odd height of 61 the last row gives 60 / 30 =
    // 2, which the minimum brings back to 1; the maximum keeps a height of 1 from dividing by
    // zero.
    return qMin(1, at.y() / qMax(1, GraphHeightValue / 2));
}

void TLinkDragDropForm::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    const int button = ButtonAt(at);
    const int line = LineAt(at);
    // Buttons and lines are tested before the graph, as both lie outside it. A right press on a
    // button goes to the base class, and its action follows in mouseReleaseEvent.
    if (event->button() == Qt::LeftButton && button >= 0) {
        (button == 0 ? BasketPopupMenu : StartDownloadsPopupMenu)->popup(global);
    } else if (event->button() == Qt::LeftButton && line >= 0) {
        if (line < int(Running.size()))
            Host.RunOnDownload(Running[line].ID, TBasketCommand::ToggleProgress);
    } else if (event->button() == Qt::RightButton && line >= 0) {
        if (PrepareDownloadMenu(line))
            DownloadPopupMenu->popup(global);
        else
            BasketPopupMenu->popup(global);
    } else if (!InGraph(at)) {
        QWidget::mousePressEvent(event);
    } else if (event->button() == Qt::RightButton) {
        BasketPopupMenu->popup(global);
    } else if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier)) {
        Host.AddDownloadAction();
    } else if (event->button() == Qt::LeftButton && windowHandle()) {
        // The window system carries out the move from here on, and moveEvent does the snapping.
        // The handle exists only once the native window has been created.
        windowHandle()->startSystemMove();
    }
}

void TLinkDragDropForm::mouseReleaseEvent(QMouseEvent* event)
{
    const int button = event->button() == Qt::RightButton ? ButtonAt(event->position().toPoint()) : -1;
    if (button == 0) {
        Host.NextSpeedMode();
        Look = Host.Look(); // the button shows the new speed mode
    } else if (button == 1)
        Host.TemporaryStartStop();
    if (button >= 0)
        update();
    else
        QWidget::mouseReleaseEvent(event);
}

// The base handler is not called, as it would treat the second click as another press.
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
    // While another program has the focus, a basket under the pointer takes it, so that its keys and
    // menus answer at once.
    if (!QApplication::activeWindow() && isVisible())
        activateWindow();
    const int line = LineAt(at);
    const int button = line < 0 ? ButtonAt(at) : -1;
    // The mask is rebuilt only when the hovered part changes, since that paints the whole basket
    // into an image. It must be rebuilt then, because the highlight fills pixels that were cut out
    // before.
    if (line != HoveredLine || button != HoveredButton) {
        HoveredLine = line;
        HoveredButton = button;
        UpdateMask();
        update();
    }
    if (line >= 0)
        QToolTip::showText(event->globalPosition().toPoint(), LineHint(line), this);
    else if (button >= 0)
        QToolTip::showText(event->globalPosition().toPoint(),
                           InterfaceText(lsOtherForms, button == 0 ? 31214 : 31215), this);
    else
        QToolTip::hideText();
}

void TLinkDragDropForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The graph takes whatever height the lines leave, so dragging the window's border changes the
    // graph alone: 61 pixels without lines give 60. The limits below move with the lines and hold
    // the graph between 42 and 77.
    GraphHeightValue = qMax(1, height() - Lines * LineHeight - 1);
    setMinimumSize(ButtonsWidthValue + 43, Lines * LineHeight + 43);
    setMaximumSize(ButtonsWidthValue + 236, Lines * LineHeight + 78);
    UpdateMask();
}

QPoint TLinkDragDropForm::SnappedToEdges(const QRect& frame, const QRect& area)
{
    QPoint at = frame.topLeft();
    if (qAbs(frame.left() - area.left()) <= SnapDistance)
        at.setX(area.left());
    else if (qAbs(frame.right() - area.right()) <= SnapDistance)
        at.setX(area.right() - frame.width() + 1);
    if (qAbs(frame.top() - area.top()) <= SnapDistance)
        at.setY(area.top());
    else if (qAbs(frame.bottom() - area.bottom()) <= SnapDistance)
        at.setY(area.bottom() - frame.height() + 1);
    return at;
}

// The snapped place is its own snapped place, so the move this makes ends here.
void TLinkDragDropForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect frame = frameGeometry();
    const QPoint snapped = SnappedToEdges(frame, shownOn->availableGeometry());
    if (snapped != frame.topLeft())
        move(snapped);
}

// Entries dragged out of the site explorer's list are added as its own command adds them. The drop is
// a copy: a move would have the list remove the rows it dragged.
bool TLinkDragDropForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
        // The source is judged once, on entering, and the answer holds for the moves and the drop
        // that follow. Drop and leave reset it.
        DragFromExplorer = Host.IsSiteExplorerListView(static_cast<QDragEnterEvent*>(event)->source());
        [[fallthrough]];
    case QEvent::DragMove:
    case QEvent::Drop: {
        // False lets the event go on to the drop target's handling; true, further down, keeps
        // explorer entries from being taken as a dropped link as well.
        if (!DragFromExplorer)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop) {
            DragFromExplorer = false;
            Host.SiteExplorerAddUrls();
        }
        return true;
    }
    case QEvent::DragLeave:
        DragFromExplorer = false;
        return false;
    default:
        return false;
    }
}

void TLinkDragDropForm::closeEvent(QCloseEvent* event)
{
    // The window stays open, and what closing means is left to the host.
    event->ignore();
    Host.BasketClosed();
}

// A link opens the add-download window at once, unless the site explorer shows its site; what came with it
// may name mirrors, a referer or a description, never where the file goes, a hidden start or a login. Text
// and HTML wait for the next timer tick's link import.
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
    const bool partialFile = StripDownloadExtension(url, parameters);
    // Parameters that yield mirrors finish the drop here. Otherwise they are parsed into given,
    // and the site explorer is not asked, as that happens just for plain links.
    if (partialFile && !parameters.isEmpty()) {
        if (AddMirrorsFromParams(url, parameters))
            return;
        ParseAddDownloadOptions(parameters, given);
    } else if (!partialFile && Host.ReuseSiteExplorerForUrl(url)) {
        return;
    }
    // A description that came with the drop wins over one in the parameters. From the parsed
    // options only this, the referer and the cookies are passed on.
    const QString description = info.Description.isEmpty() ? given.Description : info.Description;
    if (IAddDownloadWindows* windows = AddDownloadWindows())
        windows->OpenLink(url, BuildLinkOptionsText(url, given.Referer, given.Cookies, description), true);
}
