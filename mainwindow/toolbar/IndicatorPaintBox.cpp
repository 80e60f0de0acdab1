/*
 * Passes each paint event to OnPaint, when one is set.
 */
#include "mainwindow/toolbar/IndicatorPaintBox.h"

#include <QPainter>

void TIndicatorPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
}
