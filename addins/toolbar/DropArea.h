#pragma once

#include <QFrame>

// The band's drop area: a link dragged onto it starts the program with that link.
class CDropArea : public QFrame {
public:
    explicit CDropArea(QWidget* parent = nullptr);

    // The program gets the link as the one it is to add. Nothing happens without `ExeFile`; false then,
    // or when the program could not be started.
    static bool StartProgramWithText(const QString& text);
    // The text of the last drop.
    QString Text() const { return windowTitle(); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
