#pragma once

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolBar;
class QToolButton;
class TWebBrowser;

// The portal pane's widgets: a top row with the browser's tool bar at the left and the search box, the
// scope box, the search button and the close button at the right, and the web view below. The search
// button is the default (and bold) while the search row has the focus, so that Enter searches.
class TPortalPane : public QWidget {
    Q_OBJECT
public:
    // `buttonSize`: the side of the main toolbar's buttons, which the pane's tool bar shares.
    TPortalPane(int buttonSize, QWidget* parent);

    QFrame* PortalTopPanel = nullptr;
    QToolBar* PortalToolBar = nullptr;
    QLabel* SearchLabel = nullptr;
    QComboBox* PortalSearchComboBox = nullptr;
    QComboBox* PortalScopeComboBox = nullptr;
    QPushButton* PortalSearchButton = nullptr;
    QToolButton* PortalCloseButton = nullptr;
    TWebBrowser* PortalBrowser = nullptr;

    // The search box's entries; with none it is a plain edit field without a list.
    void SetSearchEntries(const QStringList& queries);

signals:
    void SearchRequested();
    void CloseRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSearchRow(class QHBoxLayout* row);
    void MarkSearchDefault(bool on);
};
