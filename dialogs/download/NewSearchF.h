#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TMainActionList;
class TMainFormPortal;
class TPortalSearchHistory;

// The web-search window: a query and one of six categories searched on the download portal, whose page
// the main window's portal pane then shows. The ten newest searches of the shared history are links
// that repeat them, each with a button that deletes it. Made once by its owner and kept.
class TNewSearchForm : public QDialog {
public:
    static constexpr int HistoryLinks = 10;

    // The portal pane shows the searches; the window's Help key runs the action list's help command.
    TNewSearchForm(QWidget* owner, TMainFormPortal& portal, TMainActionList& actions);

    // Shows the window modally. A category (0 to 5) other than the one shown clears the query and is
    // chosen; -1 keeps both.
    void ShowSearch(int category);
    void ApplyLanguageTexts();
    // The URL code of a category ("all", "programs", ...); empty outside 0 to 5.
    static QString CategoryCode(int category);

    QLabel* PSSLabel;
    QComboBox* SSComboBox;
    QLabel* SByLabel;
    QComboBox* CategoryComboBox;
    QPushButton* SSSpeedButton;
    QGroupBox* HistoryGroupBox;
    QLabel* HistoryLabels[HistoryLinks];
    QToolButton* DeleteButtons[HistoryLinks];
    QLabel* KVTopImage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TMainFormPortal& Portal;
    TMainActionList& Actions;
    TPortalSearchHistory& History;
    QStringList CategoryNames;

    void BuildLayout();
    QGroupBox* BuildHistoryBox();
    QString Text(int id) const;
    void SSSpeedButtonClick();
    void FillHistory();
    void HistoryLabelClick(int index);
    void DeleteButtonClick(int index);
};
