/*
 * Draws the plug-in's page on a widget that belongs to the browser, by filtering that widget's
 * events. The constructor installs the filter and stores the instance data in a property; the
 * destructor undoes both and asks for a repaint, so the widget draws its own content again. The
 * text is chosen at each paint from HandedOver and LastWasRepeat, so whoever changes them has to
 * call Redraw.
 */
#include "addins/npplugin/PluginWindow.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include "core/MakerSite.h"

namespace {

const char* const InstanceProperty = "instance->pdata";

} // namespace

TPluginWindow::TPluginWindow(QWidget* window, TInstanceData* data) : Window(window), Data(data)
{
    Window->installEventFilter(this);
    Window->setProperty(InstanceProperty, QVariant::fromValue(static_cast<void*>(data)));
}

TPluginWindow::~TPluginWindow()
{
    // The guarded pointer turns null when the browser destroys the widget first; then nothing is
    // left to undo.
    if (!Window)
        return;
    Window->removeEventFilter(this);
    Window->setProperty(InstanceProperty, QVariant());
    Window->update();
}

void TPluginWindow::Redraw()
{
    if (Window)
        Window->update();
}

bool TPluginWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Window || event->type() != QEvent::Paint)
        return false;
    const QRegion area = static_cast<QPaintEvent*>(event)->region();
    if (area.isEmpty())
        return false;
    Paint(area);
    // True keeps the event from the widget, whose own painting would otherwise cover this page.
    return true;
}

void TPluginWindow::Paint(const QRegion& area)
{
    QPainter painter(Window.data());
    painter.setClipRegion(area);
    painter.fillRect(area.boundingRect(), Qt::white);
    painter.drawPixmap(5, 8, Window->style()->standardIcon(QStyle::SP_ArrowDown).pixmap(32, 32));
    painter.setPen(Qt::black);
    const auto write = [&](int y, const QString& text) {
        // The icon spans x 5 to 37, and the text starts at 45 and ends 5 before the right edge: a
        // window 400 wide gives a rectangle of 350, from 45 to 395.
        painter.drawText(QRect(45, y, Window->width() - 50, 24), Qt::AlignLeft | Qt::AlignTop, text);
    };
    // A taken link shows two lines, the second pointing to the Back button. A repeat shows just
    // the first, and anything else, a refused link included, shows the pair below.
    if (Data->HandedOver || LastWasRepeat) {
        write(5, QStringLiteral("Закачка передана в Kelvane."));
        if (!LastWasRepeat)
            write(30, QStringLiteral("Нажмите 'Назад' для перехода на предыдущую страницу."));
        return;
    }
    write(5, QStringLiteral("Закачка передается в Kelvane..."));
    write(30, QStringLiteral("Если возникнут проблемы зайдите на ") + QString::fromLatin1(Maker::Site) + "/");
}
