#pragma once

#include <QPixmap>
#include <QSize>

// The program's picture of the splash and about windows: its name on its colours, drawn to a size.
QPixmap ProgramPicture(const QSize& size);
