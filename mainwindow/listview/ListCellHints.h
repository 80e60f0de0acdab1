#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QTableView;

// Shows, while the description column is shown, the text of a row's last cell that does not fit its
// column as a hint laid over the cell. The text is the model's cell, as the view shows it.
class TListCellHints : public QObject {
    Q_OBJECT
public:
    static constexpr int HideDelay = 2500;

    explicit TListCellHints(QTableView& view);

    struct THint {
        QString Text; // empty: no hint
        QPoint At;    // screen position of the hint's top left corner
    };
    // The hint for a point of the view's viewport.
    THint HintAt(const QPoint& pos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView& View;

    int LastShownColumn() const;
};
