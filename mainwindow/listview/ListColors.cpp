/*
 * Keeps the colours of the list rows and fills them from built-in defaults and a text file. Text
 * goes through ParseColorValue, which reads a number or looks up a name; FromNumber then decides
 * whether that number is a plain colour or refers to a system colour, which is taken from the
 * application palette. System colours are resolved when they are read, so a later palette change
 * does not reach colours already stored.
 */
#include "mainwindow/listview/ListColors.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QStringList>

#include "core/ExtFunc.h"

namespace {

// $00BBGGRR as the files write colours.
QColor FromBGR(quint32 value)
{
    // Red sits in the lowest byte: 0xEDFAFF gives red 0xFF, green 0xFA and blue 0xED.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QColor SystemColor(QPalette::ColorRole role)
{
    return QGuiApplication::palette().color(role);
}

// The system colours by their index in the high-byte form ($800000nn) and by name.
bool SystemColorOf(int index, QColor& color)
{
    // The indices are decimal here but hexadecimal in the files and in NamedColors: $8000000F is
    // index 15, the button colour.
    static const QHash<int, QPalette::ColorRole> roles = {{5, QPalette::Base},
                                                          {8, QPalette::Text},
                                                          {15, QPalette::Button},
                                                          {13, QPalette::Highlight},
                                                          {14, QPalette::HighlightedText},
                                                          {18, QPalette::ButtonText},
                                                          {16, QPalette::Dark},
                                                          {17, QPalette::PlaceholderText},
                                                          {20, QPalette::Light},
                                                          {24, QPalette::ToolTipBase}};
    // An index that is not listed fails and leaves the caller's colour untouched.
    if (!roles.contains(index))
        return false;
    color = SystemColor(roles.value(index));
    return true;
}

const QHash<QString, quint32>& NamedColors()
{
    // The keys must be lower case because ParseColorValue lowers the text before looking it up.
    // The values use the files' byte order, so red is 0x0000FF, and those starting with 0x80 are
    // system colours that FromNumber resolves.
    static const QHash<QString, quint32> names = {
        {"clblack", 0x000000},      {"clmaroon", 0x000080},      {"clgreen", 0x008000},
        {"clolive", 0x008080},      {"clnavy", 0x800000},        {"clpurple", 0x800080},
        {"clteal", 0x808000},       {"clgray", 0x808080},        {"clsilver", 0xC0C0C0},
        {"clred", 0x0000FF},        {"cllime", 0x00FF00},        {"clyellow", 0x00FFFF},
        {"clblue", 0xFF0000},       {"clfuchsia", 0xFF00FF},     {"claqua", 0xFFFF00},
        {"clwhite", 0xFFFFFF},      {"clltgray", 0xC0C0C0},      {"cldkgray", 0x808080},
        {"clmoneygreen", 0xC0DCC0}, {"clskyblue", 0xF0CAA6},     {"clcream", 0xF0FBFF},
        {"clmedgray", 0xA4A0A0},    {"clwindow", 0x80000005},    {"clwindowtext", 0x80000008},
        {"clbtnface", 0x8000000F},  {"clhighlight", 0x8000000D}, {"clhighlighttext", 0x8000000E},
        {"clbtntext", 0x80000012},  {"clbtnshadow", 0x80000010}, {"clbtnhighlight", 0x80000014},
        {"clinfobk", 0x80000018}};
    return names;
}

bool FromNumber(quint32 value, QColor& color)
{
    // A high byte of exactly 0x80 marks a system colour and the other 24 bits are its index:
    // 0x80000005 gives 5, the palette's base colour.
    if ((value & 0xFF000000u) == 0x80000000u)
        return SystemColorOf(int(value & 0xFFFFFF), color);
    // Any other non-zero high byte is no known form, so 0x01FFFFFF is refused rather than cut down
    // to white.
    if (value & 0xFF000000u)
        return false;
    color = FromBGR(value);
    return true;
}

} // namespace

bool ColorFromValue(quint32 value, QColor& color)
{
    return FromNumber(value, color);
}

bool ParseColorValue(const QString& text, QColor& color)
{
    const QString value = text.trimmed();
    bool ok = false;
    quint32 number = 0;
    // The prefix picks the base, and a name is tried before a decimal number. Decimals are read as
    // signed, so a system colour can be written as a negative number: -2147483643 becomes
    // 0x80000005.
    if (value.startsWith('$'))
        number = value.mid(1).toUInt(&ok, 16);
    else if (value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        number = value.mid(2).toUInt(&ok, 16);
    else if (NamedColors().contains(value.toLower()))
        return FromNumber(NamedColors().value(value.toLower()), color);
    else
        number = quint32(value.toInt(&ok));
    // A failed conversion leaves ok false, so the 0 that comes with it is not taken for black.
    return ok && FromNumber(number, color);
}

TListColors::TListColors()
{
    SetDefaults();
}

void TListColors::SetDefaults()
{
    PauseColor = FromBGR(0xEDFAFF);
    PausingColor = FromBGR(0xD7F3FF);
    DownloadedColor = FromBGR(0xFEF2EB);
    DownloadingColor = FromBGR(0xE5FFEA);
    ErrorColor = FromBGR(0xE7EEFE);
    ErroringColor = FromBGR(0xD7D7FF);
    QueueColor = FromBGR(0xFFECFE);
    SheduledColor = FromBGR(0xDFFFFF);
    AlternateColor1 = SystemColor(QPalette::Base);
    AlternateColor2 = FromBGR(0xF4F4F4);
    HistoryColor = FromBGR(0xEEEEEE);
}

void TListColors::LoadListColors(const QString& path)
{
    SetDefaults();
    QFile file(path);
    // Leaving here also skips the replacement of AlternateColor1 at the end, so without a file it
    // stays the palette's base colour.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Text mode turns CR LF into a single line feed, so splitting at line feeds leaves no carriage
    // return on the values.
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    StripComments(lines);
    // Member pointers let one loop assign every colour; a new colour needs its lower-case key here
    // and a default in SetDefaults.
    const QHash<QString, QColor TListColors::*> keys = {{"pausecolor", &TListColors::PauseColor},
                                                        {"pausingcolor", &TListColors::PausingColor},
                                                        {"downloadedcolor", &TListColors::DownloadedColor},
                                                        {"downloadingcolor", &TListColors::DownloadingColor},
                                                        {"errorcolor", &TListColors::ErrorColor},
                                                        {"erroringcolor", &TListColors::ErroringColor},
                                                        {"queuecolor", &TListColors::QueueColor},
                                                        {"sheduledcolor", &TListColors::SheduledColor},
                                                        {"alternatecolor1", &TListColors::AlternateColor1},
                                                        {"alternatecolor2", &TListColors::AlternateColor2},
                                                        {"historycolor", &TListColors::HistoryColor}};
    for (const QString& line : lines) {
        QString key, value;
        int index = -1;
        QColor color;
        // The conditions run from left to right, and the member is assigned only when all of them
        // hold, so a line with an unreadable colour keeps the default or an earlier line's value.
        if (SplitIndexedKeyValue(line, key, value, index) && keys.contains(key.trimmed().toLower()) &&
            ParseColorValue(value, color))
            this->*keys.value(key.trimmed().toLower()) = color;
    }
    // Rows in alternate mode stay tellable apart when the file kept the system's window colour.
    if (AlternateColor1 == SystemColor(QPalette::Base))
        AlternateColor1 = Qt::white;
}

QColor TListColors::StateColor(TDownloadState state) const
{
    // The state's number is the index, so the entries must stay in the order of TDownloadState,
    // and DownloadStateCount must not exceed their number.
    const QColor TListColors::*const byState[] = {
        &TListColors::PauseColor,       &TListColors::PausingColor, &TListColors::DownloadedColor,
        &TListColors::DownloadingColor, &TListColors::ErrorColor,   &TListColors::ErroringColor,
        &TListColors::QueueColor};
    return int(state) < DownloadStateCount ? this->*byState[int(state)] : PauseColor;
}
