/*
 * Builds a fixed-size progress window and turns reported values into bar positions. Prepare has to
 * come before SetProgress, which relies on the maximum and the direction set there. The bar's
 * colour is shared by all these windows and read only in the constructor.
 */
#include "mainwindow/tray/ProgressF.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace {

QColor SkinBarColor;

} // namespace

void TProgressForm::SetSkinBarColor(const QColor& color)
{
    SkinBarColor = color;
}

TProgressForm::TProgressForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowMinMaxButtonsHint)
{
    setObjectName("ProgressForm");
    setFixedSize(366, 56);
    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName("ProgressLabel");
    ProgressLabel->setGeometry(8, 8, 350, 16);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setGeometry(8, 32, 350, 17);
    ProgressBar->setTextVisible(false);
    if (SkinBarColor.isValid()) {
        QPalette palette = ProgressBar->palette();
        palette.setColor(QPalette::Highlight, SkinBarColor);
        ProgressBar->setPalette(palette);
    }
}

void TProgressForm::Prepare(const QString& caption, const QString& text, bool countDown, int maximum)
{
    setWindowTitle(caption);
    ProgressLabel->setText(text);
    CountDown = countDown;
    ProgressBar->setRange(0, maximum);
    ProgressBar->setValue(0);
}

void TProgressForm::SetProgress(int value)
{
    // Counting down, the bar shows the part already done: with a maximum of 200 and 50 left it
    // stands at 150.
    ProgressBar->setValue(CountDown ? ProgressBar->maximum() - value : value);
}

// Centred on its owner, or on the screen without one.
void TProgressForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = owner ? owner->frameGeometry() : screen()->availableGeometry();
    // Subtracting the window's own centre turns the area's centre into the window's top left
    // corner.
    move(area.center() - rect().center());
}
