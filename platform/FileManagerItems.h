#pragma once

#include <QString>
#include <functional>

// Asks the desktop's file manager over the session bus (org.freedesktop.FileManager1, ShowItems) to open
// the folder of `path` with the item selected. The answer comes later: when there is no session bus, no
// file manager takes the call, or it fails, `fallback` runs then (never inside this call when a bus is
// there). Without a session bus address nothing is tried and `fallback` runs at once.
void AskFileManagerToShowItem(const QString& path, const std::function<void()>& fallback);
