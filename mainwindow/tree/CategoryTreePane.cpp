// Showing and hiding the tree's pane (F4), and its width kept between runs: a hidden pane is stored as
// its remembered width plus 10000.
#include <QAction>
#include <QSplitter>

#include "core/MyNodes.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

constexpr int MinimumWidth = 4;
constexpr int HiddenMark = 10000;

} // namespace

QSplitter* TCategoryTree::Splitter() const
{
    return qobject_cast<QSplitter*>(parentWidget());
}

bool TCategoryTree::PaneShown() const
{
    return width() > MinimumWidth && !isHidden();
}

void TCategoryTree::SetPaneWidth(int paneWidth)
{
    QSplitter* splitter = Splitter();
    if (!splitter)
        return;
    QList<int> sizes = splitter->sizes();
    const int total = std::max(1, sizes.value(0) + sizes.value(1));
    splitter->setSizes({paneWidth, std::max(1, total - paneWidth)});
}

void TCategoryTree::RestoreWidth(int stored, int windowWidth)
{
    if (QSplitter* splitter = Splitter())
        connect(splitter, &QSplitter::splitterMoved, this, &TCategoryTree::SplitterMoved,
                Qt::UniqueConnection);
    const bool hidden = stored >= HiddenMark;
    RememberedWidth = hidden ? stored - HiddenMark : stored;
    // The names of the categories show whole.
    const int shown = std::max(RememberedWidth, NeededWidth());
    if (QSplitter* splitter = Splitter())
        splitter->setSizes({hidden ? 0 : shown, std::max(1, windowWidth - (hidden ? 0 : shown))});
    setFocusPolicy(hidden ? Qt::NoFocus : Qt::StrongFocus);
}

int TCategoryTree::StoredWidth() const
{
    return PaneShown() ? width() : RememberedWidth + HiddenMark;
}

void TCategoryTree::UseCategoryActionExecute()
{
    if (PaneShown()) {
        RememberedWidth = width();
        SetPaneWidth(0);
        setFocusPolicy(Qt::NoFocus);
        if (QWidget* list = Form.Window()->findChild<QWidget*>(QStringLiteral("ListView")))
            list->setFocus();
    } else {
        SetPaneWidth(std::max(RememberedWidth, NeededWidth()));
        setFocusPolicy(Qt::StrongFocus);
    }
    SplitterMoved();
}

// A pane pushed closed leaves no category chosen that the user cannot see: the list shows all downloads.
void TCategoryTree::SplitterMoved()
{
    const int shown = Form.ShowingCategory();
    const bool historyOrPortal = shown >= nidPortal;
    if (!PaneShown() && topLevelItemCount() > 0 && !historyOrPortal && shown != nidDefault)
        RebuildCategoryTree(nidDefault);
}
