/*
 * Turns download IDs into drag data and back, both ways under one format name and with one number
 * a line.
 */
#include "mainwindow/listview/DownloadIDsMime.h"

#include <QMimeData>

QMimeData* MakeDownloadIDsMimeData(const QList<int>& ids)
{
    QByteArrayList lines;
    for (const int id : ids)
        lines << QByteArray::number(id);
    // No parent is set, so the caller takes ownership.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDownloadIDsMimeType), lines.join('\n'));
    return data;
}

QList<int> DownloadIDsFromMimeData(const QMimeData* data)
{
    QList<int> ids;
    if (!data || !data->hasFormat(QString::fromLatin1(kDownloadIDsMimeType)))
        return ids;
    for (const QByteArray& line : data->data(QString::fromLatin1(kDownloadIDsMimeType)).split('\n')) {
        bool ok = false;
        const int id = line.trimmed().toInt(&ok);
        // An empty payload splits into one empty line, which fails here.
        if (ok && id > 0)
            ids << id;
    }
    return ids;
}
