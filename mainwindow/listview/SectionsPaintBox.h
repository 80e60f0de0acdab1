#pragma once

#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "engine/archives/ZIP.h"
#include "engine/sections/SectionTable.h"

#include <vector>

// What the sections bar shows: the section table of the selected running download and its total size.
struct TSectionsPicture {
    bool Shown = false;
    qint64 TotalSize = 0;
    TSectionEntries Entries{};
    // The ranges of a download that fetches only chosen entries of a ZIP archive (its directory known).
    std::vector<TZIPFTAEntry> ZipRanges;
};

// Where the ranges of a partly fetched ZIP archive show: the spans still to come that are cleared back to
// the background, and the skipped spans marked with the ZIP-range picture; x ranges [from, to).
struct TZipSpans {
    QList<QPair<int, int>> Cleared, Marked;
};

// The bar in the status bar that shows how far each section of the selected running download has come:
// the background picture, then each section's received span drawn with the section picture; for a ZIP
// archive fetched in parts, the skipped ranges drawn with the ZIP-range picture. What it
// shows is asked for at every paint; while nothing is to be shown the bar keeps its last picture.
class TSectionsPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TSectionsPaintBox(QWidget* parent = nullptr);

    std::function<TSectionsPicture()> Source;
    // The x of a byte position inside the bar's border.
    static int PositionX(qint64 position, qint64 total, int width);
    // The same for a position that may lie outside the file: it is taken at the nearer end.
    static int ClampedX(qint64 position, qint64 total, int width)
    {
        return PositionX(std::clamp<qint64>(position, 0, total), total, width);
    }
    // The received spans of the picture's sections as x ranges [from, to) of a bar that wide.
    static QList<QPair<int, int>> Spans(const TSectionsPicture& picture, int width);
    static TZipSpans ZipSpans(const TSectionsPicture& picture, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap Background;
    QPixmap SectionPicture;
    QPixmap ZipPicture;
    QPixmap LastPicture;

    void MakePictures();
    void Draw(QPainter& painter, const TSectionsPicture& picture) const;
};
