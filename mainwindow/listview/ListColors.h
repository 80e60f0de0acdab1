#pragma once

#include "engine/list/DownloadState.h"

#include <QColor>
#include <QString>

// Row colours of the download list, read from "lvcolors.cfg" in the program folder. Each line is a key,
// "=" and a colour: a colour constant's name ("clYellow"), "$" and hexadecimal $00BBGGRR, or a decimal
// number of the same layout. Unknown keys and unreadable values are skipped; a later line wins.
struct TListColors {
    QColor PauseColor, PausingColor, DownloadedColor, DownloadingColor, ErrorColor, ErroringColor, QueueColor;
    QColor SheduledColor, AlternateColor1, AlternateColor2, HistoryColor;

    TListColors();
    void SetDefaults();
    // Defaults first, then the file's lines; a missing file leaves the defaults.
    void LoadListColors(const QString& path);
    // The colour of a download state (the pause colour for anything else).
    QColor StateColor(TDownloadState state) const;
};

// A colour value as the file writes it; false when it is none of the forms above.
bool ParseColorValue(const QString& text, QColor& color);
// A colour number $00BBGGRR, or $800000nn for system colour nn; false for any other form.
bool ColorFromValue(quint32 value, QColor& color);
