#pragma once

#include <QIcon>

// The site explorer's tree and menu pictures by index: 0 sort ascending, 1 sort descending, 2 site,
// 3 site whose listing failed, 4 listed folder, 5 the same selected, 6 folder not listed yet, 7 the same
// selected, 8 failed folder, 9 folder being listed, 10 favourite site. Built-in pictures of the style.
QIcon FTPExpTreeImage(int index);
// The skin's pictures in the same numbering, which replace the built-in ones where given; empty: none.
void SetFTPExpTreeImages(const QList<QIcon>& pictures);
