/*
 * Switches grid lines by swapping the view's item delegate. The delegate's type is itself the
 * on/off state, so no separate flag has to be kept in step.
 */
#include "platform/ViewGridLines.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

class TGridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const int gridHint = QApplication::style()->styleHint(QStyle::SH_Table_GridLineColor, &option);
        const QColor grid = QColor::fromRgba(static_cast<QRgb>(gridHint));
        painter->save();
        painter->setPen(grid.isValid() ? grid : option.palette.color(QPalette::Mid));
        const QRect cell = option.rect;
        // Only the bottom and right edges are drawn; the cells above and to the left supply the
        // other two, so shared edges are not doubled.
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->restore();
    }
};

} // namespace

void SetViewGridLines(QTreeView* view, bool on)
{
    if (!view || ViewGridLines(view) == on)
        return;
    if (on) {
        view->setItemDelegate(new TGridLineDelegate(view));
    } else {
        // The view does not delete a delegate it gives up. The check above ensures that this one
        // is a grid delegate, and it goes only after its replacement is set.
        QAbstractItemDelegate* old = view->itemDelegate();
        view->setItemDelegate(new QStyledItemDelegate(view));
        delete old;
    }
    view->viewport()->update();
}

bool ViewGridLines(const QTreeView* view)
{
    return view && dynamic_cast<const TGridLineDelegate*>(view->itemDelegate()) != nullptr;
}
