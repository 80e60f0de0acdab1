/*
 * Takes dragged text, keeps it as the window title and starts the program with its first line as a
 * link to add. Drags without usable text are left unaccepted, so no drop follows. The program's
 * path is read from the settings at each drop, so an installation made while the browser runs is
 * noticed.
 */
#include "addins/toolbar/DropArea.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QStyle>

#include "addins/common/LinkHandOff.h"
#include "addins/toolbar/BandSettings.h"
#include "addins/toolbar/BandTexts.h"
#include "platform/Shell.h"

namespace {

constexpr int Width = 60;
constexpr int Height = 21;
constexpr int WorkAreaLeft = 22;

bool CarriesText(const QMimeData* data)
{
    return data && data->hasText() && !data->text().trimmed().isEmpty();
}

} // namespace

CDropArea::CDropArea(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DropArea"));
    setFrameShape(QFrame::Box);
    setFixedSize(Width, Height);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setToolTip(BandTexts::Text(BandTexts::DropAreaHint));
}

// The text goes in as the tagged link the program's "-addurl" takes, never as a bare command line: a
// dropped text that began with "-" or held "name=value" would be read as an option or a setting.
bool CDropArea::StartProgramWithText(const QString& text)
{
    const QString program = BandSettings::ProgramFile();
    // The outer trim drops leading blank lines, so "\n first \nsecond" gives "first"; later lines
    // are ignored.
    const QString link = text.trimmed().section('\n', 0, 0).trimmed();
    if (program.isEmpty() || !QFileInfo(program).isFile() || link.isEmpty())
        return false;
    return ShellStartProgram(program, {QStringLiteral("-addurl"), HandOffText(link, QString(), QString())});
}

void CDropArea::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers moves and the drop only after the enter event was accepted, so both events share
    // one answer.
    dragMoveEvent(event);
}

void CDropArea::dragMoveEvent(QDragMoveEvent* event)
{
    if (!CarriesText(event->mimeData()))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CDropArea::dropEvent(QDropEvent* event)
{
    if (!CarriesText(event->mimeData()))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QString text = event->mimeData()->text();
    // The title is the storage behind Text() and is set even when the program does not start.
    setWindowTitle(text);
    StartProgramWithText(text);
}

void CDropArea::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QIcon icon = style()->standardIcon(QStyle::SP_ArrowDown);
    // The left edge 22 is (60 - 16) / 2, which centres the icon; the top is (21 - 16) / 2, rounded
    // down to 2.
    icon.paint(&painter, QRect(WorkAreaLeft, (Height - 16) / 2, 16, 16));
}
