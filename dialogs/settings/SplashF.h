#pragma once

#include <QWidget>

class QLabel;

// The picture shown while the program starts. Tag is 1 when it is to be shown: the user may switch it
// off (the stored IShowSplash "0").
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);
    // Shows the picture and returns once it is drawn on the screen (or after a short wait where the
    // desktop never tells): the main window is made next, and no event is served meanwhile.
    void ShowDrawn();

    int Tag = 1;
    QLabel* Image = nullptr;
};
