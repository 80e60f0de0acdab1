/*
 * Shows one picture in a frameless layout and closes on a click on it. The picture is loaded when
 * the window is shown, not when it is built, so Picture has to be set between the constructor and
 * exec, as ShowAboutSkinWindow does.
 */
#include "dialogs/settings/AboutSkinF.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include "core/MainWindowServices.h"

TAboutSkinForm::TAboutSkinForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutSkinForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setScaledContents(true);
    Image->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image);
    // A provisional width; showEvent fixes the window to the picture's size once it is known.
    resize(100, height());
}

void TAboutSkinForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QPixmap picture;
    const QString file =
        Picture.isEmpty() ? MainWindowServices()->TempFolder() + QStringLiteral("about.bmp") : Picture;
    if (!picture.load(file)) {
        // Closing from within the show would leave the modal loop running: it ends once it has started.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    Image->setPixmap(picture);
    setFixedSize(picture.size());
}

// A click ends the dialog as accepted, a picture that fails to load as rejected. The event is
// passed on either way.
bool TAboutSkinForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image && event->type() == QEvent::MouseButtonRelease)
        accept();
    return false;
}

void ShowAboutSkinWindow(QWidget* owner, const QString& caption, const QString& picture)
{
    TAboutSkinForm window(owner);
    window.Picture = picture;
    window.setWindowTitle(caption);
    window.exec();
}
