#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

// The current skin's colours and pictures for a download's progress window.
struct TProgressWindowLook {
    QColor SectionColor, ZipSectionColor;
    QList<QIcon> ResumeIcons; // 0 not yet known, 1 not resumable, 2 resumable
    QList<QIcon> Buttons;     // "butt_pr.bmp"; empty when the skin has none
};
