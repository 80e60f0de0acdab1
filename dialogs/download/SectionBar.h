#pragma once

#include "dialogs/download/ProgressIndicatorPictures.h"
#include "engine/sections/SectionTable.h"
#include "mainwindow/listview/SectionsPaintBox.h"

#include <QColor>
#include <QWidget>
#include <vector>

class TZIP;

// One entry of a ZIP archive as the bar marks it: its local header, and its data up to the next entry
// (or the directory).
struct TZipEntryMark {
    qint64 HeaderFrom = 0, HeaderTo = 0, DataTo = 0;
    bool Selected = true;
    bool operator==(const TZipEntryMark&) const = default;
};

// The bar of a progress window: which byte ranges of the file are on disk, drawn with the indicator
// pictures the user chose; for a ZIP archive whose directory is known, the entries left out are cleared
// back to the empty bar and every entry's header is marked.
class TSectionBar : public QWidget {
public:
    explicit TSectionBar(QWidget* parent);

    TSectionEntries Sections{};
    qint64 Size = 0;
    std::vector<TZipEntryMark> ZipEntries;
    // The skin's colours of the bar's frame and of the entry marks; invalid: the pictures' own.
    QColor FrameColor, ZipColor;

    // The indicator style (0 .. 17); new pictures are made when it changes.
    void SetStyle(int style);
    int Style() const { return PictureStyle; }
    const TProgressIndicatorPictures& Pictures() const { return IndicatorPictures; }

    // The marks of a ZIP archive's entries on the directory of `zip` (empty unless it is known).
    static std::vector<TZipEntryMark> EntryMarks(const TZIP* zip);
    // Where they show on a bar that wide: the left-out data cleared and the headers marked (at least
    // one pixel each).
    static TZipSpans ZipSpans(const std::vector<TZipEntryMark>& entries, qint64 size, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int PictureStyle = 0;
    TProgressIndicatorPictures IndicatorPictures;
};
