#pragma once

#include <QList>

class QHeaderView;

// Each column of the header keeps at least its own width of `minimums` (by logical index; columns beyond
// the list keep the header's common minimum): a resize by the user, a stored width or the program's own
// call below it is raised to it at once.
void KeepColumnMinimumWidths(QHeaderView* header, const QList<int>& minimums);
