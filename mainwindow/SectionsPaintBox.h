#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

#include "engine/SectionTable.h"

// What the sections bar shows: the section table of the selected running download and its total size.
struct TSectionsPicture {
    bool Shown = false;
    qint64 TotalSize = 0;
    TSectionEntries Entries{};
};

// The bar in the status bar that shows how far each section of the selected running download has come:
// the background picture, then each section's received span drawn with the section picture. What it
// shows is asked for at every paint; while nothing is to be shown the bar keeps its last picture.
class TSectionsPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TSectionsPaintBox(QWidget* parent = nullptr);

    std::function<TSectionsPicture()> Source;
    // The x of a byte position inside the bar's border.
    static int PositionX(qint64 position, qint64 total, int width);
    // The received spans of the picture's sections as x ranges [from, to) of a bar that wide.
    static QList<QPair<int, int>> Spans(const TSectionsPicture& picture, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap Background;
    QPixmap SectionPicture;
    QPixmap LastPicture;

    void MakePictures();
    void Draw(QPainter& painter, const TSectionsPicture& picture) const;
};
