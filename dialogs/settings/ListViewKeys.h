#pragma once

#include <QObject>
#include <functional>

class QAbstractButton;
class QWidget;

// The keys of the settings pages' entry lists: Alt+Enter presses the edit button and releasing Delete
// the delete button, each only while its button is enabled.
class TListViewKeys : public QObject {
public:
    TListViewKeys(QWidget* view, QAbstractButton* edit, QAbstractButton* remove);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* Edit;
    QAbstractButton* Remove;
};
