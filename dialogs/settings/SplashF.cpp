#include "dialogs/settings/SplashF.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "core/Reg3rk.h"
#include "dialogs/settings/ProgramPicture.h"

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(361, 206);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setScaledContents(true);
    Image->setPixmap(ProgramPicture(size()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image);
    // A store of its own: the main window and its settings do not exist yet.
    if (T3RKRegistry(QStringLiteral("Kelvane"), IniFileName, PortableMode).ReadSetting(QStringLiteral("IShowSplash")) ==
        QLatin1String("0"))
        Tag = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplashForm::ShowDrawn()
{
    show();
    QElapsedTimer waited;
    waited.start();
    constexpr int kMaxWaitMs = 500;
    // A window system maps the window some time after show(): drawing before that draws nothing.
    while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < kMaxWaitMs)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::WaitForMoreEvents,
                                    10);
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}
