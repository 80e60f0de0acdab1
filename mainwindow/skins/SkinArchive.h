#pragma once

#include <QString>
#include <QtGlobal>

// The caps on what one skin may unpack: skins are a few bitmaps and a configuration file.
constexpr qint64 kMaxSkinFileSize = 8LL << 20;
constexpr qint64 kMaxSkinTotalSize = 32LL << 20;

// Unpacks a ZIP or RAR skin into `folder`: regular files only, never outside the folder (no absolute
// names, no "..", no links followed), each within kMaxSkinFileSize and all within kMaxSkinTotalSize.
// False when the file is no such archive, breaks a rule or fails to unpack; files written before the
// failure stay.
bool UnpackSkinArchive(const QString& archive, const QString& folder);
