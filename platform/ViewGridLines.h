#pragma once

class QTreeView;

// Grid lines between the cells of a tree-style list, which Qt draws only for table views: a line below
// every row and right of every cell, in the style's grid colour. Switching them off removes them again.
void SetViewGridLines(QTreeView* view, bool on);
bool ViewGridLines(const QTreeView* view);
