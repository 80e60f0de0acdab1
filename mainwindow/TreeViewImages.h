#pragma once

#include <QIcon>
#include <QList>

// The pictures of the category tree by image index, also offered by the category editor. Until skins
// exist they are the style's own pictures; the last one is the selected-state picture of image 0.
const QList<QIcon>& TreeViewImages();
