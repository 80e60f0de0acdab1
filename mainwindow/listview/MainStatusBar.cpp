/*
 * Paints a row of panels by itself, lays the sections box and the track bar over two of them, and
 * passes clicks and hint requests on through callbacks. PanelRect is the one source of the layout:
 * the first panel gets what the fixed widths leave over, and painting, hit testing and child
 * placement all work from it. Texts and widths come in through setters that act only on a change.
 * Tag, Hints and RefererLabel are set from outside; Tag 1 makes the first panel's text a link for
 * both painting and cursor.
 */
#include "mainwindow/listview/MainStatusBar.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <numeric>

#include "mainwindow/listview/SectionsPaintBox.h"

namespace {

// The first value does not affect the layout, as PanelRect computes that panel. A width of zero
// hides a panel: paintEvent skips it and no point inside the bar hits it.
constexpr int kInitialWidths[TMainStatusBar::PanelCount] = {350, 0, 0, 40, 47, 47, 150};
constexpr int kTextIndent = 3;
// Leaves room for the 12 pixel picture, which starts 1 pixel into the panel.
constexpr int kCountTextIndent = 15;
constexpr int kSectionsGap = 5;
constexpr int kTrackBarWidth = 90;
const QColor kLinkColor(0, 0, 128);

// Running, waiting and paused: the pictures of those states until skins bring their own.
constexpr QStyle::StandardPixmap kCountPictures[] = {QStyle::SP_ArrowDown, QStyle::SP_BrowserReload,
                                                     QStyle::SP_MediaPause};

} // namespace

TMainStatusBar::TMainStatusBar(QWidget* parent) : QStatusBar(parent), Sections(new TSectionsPaintBox(this))
{
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    setMouseTracking(true);
    std::copy(std::begin(kInitialWidths), std::end(kInitialWidths), Widths.begin());
    for (int panel : {3, 4, 5})
        Texts[panel] = QStringLiteral("0");
    for (int i = 0; i < 3; ++i)
        CountPictures[i] = style()->standardIcon(kCountPictures[i]).pixmap(12, 12);
    setMinimumHeight(fontMetrics().height() + 8);
}

void TMainStatusBar::SetPanelText(int panel, const QString& text)
{
    // An equal text ends here, so callers may set texts on every update without causing repaints.
    if (panel < 0 || panel >= PanelCount || Texts[panel] == text)
        return;
    Texts[panel] = text;
    update(PanelRect(panel));
}

int TMainStatusBar::PanelWidth(int panel) const
{
    return panel == 0 ? PanelRect(0).width() : Widths[panel];
}

void TMainStatusBar::SetPanelWidth(int panel, int width)
{
    // The first panel is refused because its width is a remainder. Any other change moves
    // neighbouring panels, so the children are placed again and the whole bar is repainted.
    if (panel <= 0 || panel >= PanelCount || Widths[panel] == width)
        return;
    Widths[panel] = width;
    PlaceChildren();
    update();
}

QRect TMainStatusBar::PanelRect(int panel) const
{
    // At the initial widths the others sum to 284, so a bar 800 wide gives the first panel 516. A
    // bar narrower than the sum gives it 0, and the rest run past the right edge.
    const int others = std::accumulate(Widths.begin() + 1, Widths.end(), 0);
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += i == 0 ? std::max(0, width() - others) : Widths[i];
    const int panelWidth = panel == 0 ? std::max(0, width() - others) : Widths[panel];
    return QRect(left, 0, panelWidth, height());
}

int TMainStatusBar::PanelAt(int x) const
{
    // QRect::right() is the last pixel inside, hence the added 1. A negative x yields panel 0; x
    // beyond the last panel yields -1.
    for (int panel = 0; panel < PanelCount; ++panel)
        if (x < PanelRect(panel).right() + 1)
            return panel;
    return -1;
}

int TMainStatusBar::TextEnd() const
{
    // May lie beyond the panel's edge when the text is wider than the panel.
    return PanelRect(0).left() + kTextIndent + fontMetrics().horizontalAdvance(Texts[0]);
}

void TMainStatusBar::ShowSectionsBar(bool show)
{
    Sections->setVisible(show);
    PlaceChildren();
}

void TMainStatusBar::ShowTrackBar(QWidget* trackBar, bool show)
{
    if (trackBar != TrackBar) {
        // The track bar becomes a child of the bar so that PanelRect's coordinates fit it.
        // setParent hides a widget, so setVisible has to follow.
        removeWidget(trackBar);
        trackBar->setParent(this);
        TrackBar = trackBar;
    }
    SetPanelWidth(TrackBarPanel, show ? kTrackBarWidth : 0);
    TrackBar->setVisible(show);
    // SetPanelWidth does nothing for an unchanged width, so a newly adopted track bar would
    // otherwise stay unplaced.
    PlaceChildren();
}

void TMainStatusBar::PlaceChildren()
{
    const QRect panel = PanelRect(SectionsPanel);
    // The lower limits keep the size from going negative while the panel has width 0 or the bar is
    // very low.
    Sections->setGeometry(panel.left() + kSectionsGap, 3, std::max(0, panel.width() - kSectionsGap - 2),
                          std::max(1, height() - 6));
    if (TrackBar)
        TrackBar->setGeometry(PanelRect(TrackBarPanel).adjusted(0, 1, -2, -1));
}

void TMainStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    // The first panel grows or shrinks with the bar, which shifts the panels that hold the
    // children.
    PlaceChildren();
}

void TMainStatusBar::paintEvent(QPaintEvent*)
{
    // The base class's painting is not called, so a message set through QStatusBar would not
    // appear.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    for (int panel = 0; panel < PanelCount; ++panel) {
        const QRect area = PanelRect(panel);
        if (area.width() <= 0)
            continue;
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(area.right(), 2, area.right(), height() - 3);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect inner = area.adjusted(0, 0, -2, 0);
        if (panel == 0 && Tag == 1) {
            DrawLinkText(painter, inner);
        } else if (panel >= 3 && panel <= 5) {
            painter.drawPixmap(area.left() + 1, (height() - CountPictures[panel - 3].height()) / 2,
                               CountPictures[panel - 3]);
            painter.drawText(inner.adjusted(kCountTextIndent, 0, 0, 0), Qt::AlignVCenter, Texts[panel]);
        } else {
            painter.drawText(inner.adjusted(kTextIndent, 0, 0, 0), Qt::AlignVCenter, Texts[panel]);
        }
    }
}

// The link in dark blue and underlined; the referer label between link and referer in the normal colour.
void TMainStatusBar::DrawLinkText(QPainter& painter, const QRect& panel)
{
    QFont link = font();
    link.setUnderline(true);
    const QString& text = Texts[0];
    // The text is expected as link, space, label, space, referer.
    const int label = RefererLabel.isEmpty() ? -1 : text.indexOf(RefererLabel);
    QRect area = panel.adjusted(kTextIndent, 0, 0, 0);
    const auto draw = [&](const QString& piece, bool asLink) {
        painter.setFont(asLink ? link : font());
        painter.setPen(asLink ? kLinkColor : palette().color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignVCenter, piece);
        // Measured with the font just used, so the next piece starts where this one ends.
        area.setLeft(area.left() + QFontMetrics(painter.font()).horizontalAdvance(piece));
    };
    // No label, or one at the very start with no link before it: the whole text is drawn as one
    // link.
    if (label < 1) {
        draw(text, true);
        return;
    }
    // With the label at index 20 and 8 characters long, the link is the first 19 characters and
    // the referer starts at index 29; the spaces at 19 and 28 are drawn separately.
    draw(text.left(label - 1), true);
    draw(QStringLiteral("  "), false);
    draw(RefererLabel, false);
    draw(QStringLiteral(" "), false);
    draw(text.mid(label + RefererLabel.size() + 1), true);
    // paintEvent goes on with the other panels, which must not inherit the underlined font.
    painter.setFont(font());
}

void TMainStatusBar::mouseMoveEvent(QMouseEvent* event)
{
    const int x = int(event->position().x());
    // Both limits are needed: a long text ends beyond the panel, a short one well before it.
    const bool overLink = !Texts[0].isEmpty() && Tag == 1 && x < PanelRect(0).right() && x < TextEnd();
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QStatusBar::mouseMoveEvent(event);
}

void TMainStatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    QStatusBar::mouseReleaseEvent(event);
    // Qt sends press, release, double click, release. The flag drops that second release, so a
    // double click reports one click; it is cleared before the button is looked at, so it cannot
    // linger.
    if (std::exchange(SkipRelease, false) || event->button() != Qt::LeftButton)
        return;
    if (Clicked)
        Clicked(event->position().toPoint());
}

void TMainStatusBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    SkipRelease = true;
    event->accept();
}

bool TMainStatusBar::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QStatusBar::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // Hints are refreshed before one is read, so the tip shows current values.
    if (UpdateHints)
        UpdateHints();
    const int panel = PanelAt(help->pos().x());
    // Beyond the panels the bar's own tool tip is used; the sections panel gets none from here.
    const QString hint = panel < 0 ? toolTip() : panel == SectionsPanel ? QString() : Hints[panel];
    // An empty hint has to hide the tip, or the one of the previous panel could stay.
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), hint, this, PanelRect(std::max(panel, 0)));
    return true;
}
