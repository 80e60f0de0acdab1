#pragma once

#include <QWidget>
#include <functional>

class QPainter;

// A plain area that its owner paints, as the speed graph paints its picture.
class TIndicatorPaintBox : public QWidget {
public:
    explicit TIndicatorPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
};
