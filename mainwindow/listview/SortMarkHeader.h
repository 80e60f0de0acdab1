#pragma once

#include <QHeaderView>
#include <QIcon>

// A list's column header whose sort mark is the skin's picture (ascending or descending) beside the
// caption when the skin has them, else the desktop style's arrow.
class TSortMarkHeader : public QHeaderView {
public:
    explicit TSortMarkHeader(QWidget* parent);

    // Null pictures: the style's arrow.
    void SetSortPictures(const QIcon& ascending, const QIcon& descending);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

private:
    QIcon Ascending, Descending;
};
