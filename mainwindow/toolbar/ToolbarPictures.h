#pragma once

#include <QImage>

struct TImageList;

// What the main toolbar takes from the current skin: its button pictures, its background and whether the
// style draws it with the image lists or the window paints the background itself.
class IToolbarPictures {
public:
    virtual ~IToolbarPictures() = default;
    // Null when the window draws the toolbar itself (then ButtonBackgrounds and Background apply).
    virtual const TImageList* ToolbarImages() const = 0;
    virtual const TImageList* ToolbarDisabledImages() const = 0;
    virtual const TImageList* ToolbarHotImages() const = 0; // null when the skin has too few
    virtual const TImageList& ButtonBackgrounds() const = 0;
    virtual const QImage& Background() const = 0;
    virtual bool IsBackgroundDrawn() const = 0;
    // The buttons' side and the panel's height in pixels.
    virtual int ButtonSize() const = 0;
    virtual int PanelHeight() const = 0;
};
