#pragma once

// Small helpers the settings pages and their editors share.

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QWidget>

#include "mainwindow/Named.h"

namespace OptionsControls {

// A field the current choice leaves unused is painted like a button face; a usable one in the window's
// field colour.
inline void PaintUsable(QWidget* field, bool usable)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base,
                     QApplication::palette().color(usable ? QPalette::Base : QPalette::Button));
    field->setPalette(palette);
}

} // namespace OptionsControls
