/*
 * Connects the engine to whatever user interface is installed. EngineMainWindowServices() picks
 * the installed services or a windowless fallback, and that fallback passes messages to the core
 * services and window creation to DownloadWindows(). The placement and default-answer helpers keep
 * no state.
 */
#include "engine/list/EngineMainWindowServices.h"

#include "core/MainWindowServices.h"
#include "core/ServiceHost.h"
#include "engine/list/DownloadWindows.h"

// Turns a button's word into its result number, ignoring case and outer spaces: " Replace " gives
// 6, the same as "YES". A word not listed, such as "OK", gives 1.
int IEngineMainWindowServices::DefaultAnswer(const QString& button)
{
    const QString word = button.trimmed().toUpper();
    if (word == "YES" || word == "REPLACE")
        return 6;
    if (word == "NO" || word == "RENAME")
        return 7;
    if (word == "CANCEL")
        return 2;
    return 1;
}

int TNoWindowEngineMainWindowServices::ShowMessageDialog(const TMessageDialog& message)
{
    return MainWindowServices()->ShowMessageDialog(message);
}

std::unique_ptr<IDownloadProgressWindow>
TNoWindowEngineMainWindowServices::CreateProgressWindow(TDownloadFileData& record)
{
    // Callers must accept a null window, which is the result when no download windows are
    // installed.
    return DownloadWindows() ? DownloadWindows()->CreateProgressWindow(record) : nullptr;
}

std::unique_ptr<IDownloadCompleteDialog> TNoWindowEngineMainWindowServices::CreateCompleteDialog()
{
    return DownloadWindows() ? DownloadWindows()->CreateCompleteDialog() : nullptr;
}

std::unique_ptr<ILoginDialog> TNoWindowEngineMainWindowServices::CreateLoginDialog(bool ownedByExplorer)
{
    return DownloadWindows() ? DownloadWindows()->CreateLoginDialog(ownedByExplorer) : nullptr;
}

QPoint PlaceProgressWindow(const QSize& size, const std::optional<QRect>& front, const QRect& mainWindow,
                           const QRect& screen)
{
    if (!front)
        return mainWindow.center() - QPoint(size.width() / 2, size.height() / 2);
    constexpr int kCascade = 25;
    QPoint topLeft = front->topLeft() + QPoint(kCascade, kCascade);
    // QRect::right() is the last pixel inside, hence the + 1. On a screen 1920 wide starting at 0,
    // a front window at x 1500 and a width of 400 give 1525 + 400 = 1925, past 1920, so x becomes
    // 1475. The vertical axis is decided separately.
    if (topLeft.x() + size.width() > screen.right() + 1)
        topLeft.rx() = front->left() - kCascade;
    if (topLeft.y() + size.height() > screen.bottom() + 1)
        topLeft.ry() = front->top() - kCascade;
    return topLeft;
}

IEngineMainWindowServices* EngineMainWindowServices()
{
    static TNoWindowEngineMainWindowServices noWindow;
    IEngineMainWindowServices* services = ServiceHost().EngineMainWindow;
    return services ? services : &noWindow;
}
