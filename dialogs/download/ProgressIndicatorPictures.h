#pragma once

#include <QPixmap>
#include <QSize>

// The two pictures every progress window's section bar is drawn with: the empty bar and the bar of what
// is on disk. The user chooses one of 18 styles in the bar's popup menu; 0 is the standard one.
struct TProgressIndicatorPictures {
    QPixmap EmptyBar;
    QPixmap DoneBar;

    static constexpr int StyleCount = 18;
    // A style outside 0 .. 17 draws the standard one.
    static TProgressIndicatorPictures Make(int style, QSize size);
};
