#pragma once

#include <QList>

class QMimeData;

// Downloads dragged out of the download list carry their IDs in this format: ASCII decimal numbers, one
// a line, separated by "\n", in list order. Drop targets (the category tree, the list itself) read it.
inline constexpr char kDownloadIDsMimeType[] = "application/x-kelvane-download-ids";

QMimeData* MakeDownloadIDsMimeData(const QList<int>& ids);
// The IDs the data carries; lines that are not positive numbers are skipped, empty without the format.
QList<int> DownloadIDsFromMimeData(const QMimeData* data);
