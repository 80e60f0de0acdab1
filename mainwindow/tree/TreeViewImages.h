#pragma once

#include <QIcon>
#include <QList>

// The pictures of the category tree by image index, also offered by the category editor: the style's own
// pictures, replaced by a skin's; the last one is the selected-state picture of image 0.
const QList<QIcon>& TreeViewImages();
// Takes a skin's pictures in the place of the current ones; an empty list changes nothing.
void SetTreeViewImages(const QList<QIcon>& skinImages);
