#pragma once

#include <QWidget>

class QLabel;

// The picture shown while the program starts. Tag is 1 when it is to be shown: the user may switch it
// off (the stored IShowSplash "0").
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    int Tag = 1;
    QLabel* Image = nullptr;
};
