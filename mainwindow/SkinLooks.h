#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

// The current skin's colours and pictures for the floating drop basket. Invalid colours and empty names
// leave the basket's own.
struct TDropBasketLook {
    QColor BackgroundColor, NullSpeedColor, HighlitedColor, BackgroundButtonColor;
    QColor InfoColor, TextColor, TextHighlightColor;
    QString IndicatorPicture; // "cart_ind.bmp" of the skin
    QList<QIcon> States;      // the skin's state icons (speed-mode and queue pictures)
};

// The current skin's colours and pictures for a download's progress window.
struct TProgressWindowLook {
    QColor SectionColor, ZipSectionColor;
    QList<QIcon> ResumeIcons; // 0 not yet known, 1 not resumable, 2 resumable
    QList<QIcon> Buttons;     // "butt_pr.bmp"; empty when the skin has none
};
