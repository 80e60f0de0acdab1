#pragma once

#include <QString>

class QPixmap;

constexpr int kLargeFileIconSize = 32;
constexpr int kSmallFileIconSize = 16;

// The large (32 px) and small (16 px) picture shown for a file or a file type ("file.zip" stands for the
// type). Either out place may be null. Answers false, with both pictures null, only when not even the
// generic picture can be had.
bool GetFileTypeIcons(const QString& fileName, QPixmap* largeIcon, QPixmap* smallIcon);

// The icon-theme name of the generic picture used for an extension (with its dot, any case) when the
// file type has no picture of its own.
QString FallbackFileTypeIconName(const QString& extension);
