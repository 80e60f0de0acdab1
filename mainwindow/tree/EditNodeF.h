#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;
class TMyNode;
class TNodeSheduleData;

// The category editor: name, folder, file types and picture of one category, and for an
// automatic-update category its schedule in place of the file types. The caller hands in a node (an
// existing one or a new one without a name, carrying its parent's folder); on OK the values are written
// into that node and the caller adds or saves it.
class TEditNodeForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditNodeForm(QWidget* parent = nullptr);
    ~TEditNodeForm() override;

    // Prepare, then the window modally: 1 after the values were written into the node, 2 cancelled.
    int Execute(TMyNode& node, bool fromAddDialog);
    // Fills the window from the node without showing it.
    void Prepare(TMyNode& node, bool fromAddDialog);
    void ApplyLanguageTexts();
    void ShowSchedule(bool init);
    QString DescribeSchedule() const;

    // The folder chooser (a test puts its own answer here); empty: cancelled.
    std::function<QString(const QString& title, const QString& start)> ChooseFolder;
    // F1 opens this help topic through the caller's help (none: F1 does nothing).
    std::function<void(const QString& topic)> ShowHelp;

    QLabel* NameLabel = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLabel* SaveToLabel = nullptr;
    QComboBox* SaveToComboBox = nullptr;
    QPushButton* ChangeDirSpeedButton = nullptr;
    QLabel* ExtListLabel = nullptr;
    QLineEdit* ExtListEdit = nullptr;
    QLabel* IconLabel = nullptr;
    QComboBox* ImageComboBoxEx = nullptr;
    QGroupBox* StartShGroupBox = nullptr;
    QCheckBox* StartShCheckBox = nullptr;
    QLabel* TypeShLabel = nullptr;
    QComboBox* ShedulerTypeComboBox = nullptr;
    QLabel* WhenSHLabel = nullptr;
    QComboBox* ShedulerWhenComboBox = nullptr;
    QLabel* TimeShLabel = nullptr;
    QTimeEdit* TimeStartShPicker = nullptr;
    QToolButton* CurrTimeSh1SpeedButton = nullptr;
    QSpinBox* PeriodSpinEdit = nullptr;
    QLabel* MinLabel = nullptr;
    QLabel* DaysOfWeekSHLabel = nullptr;
    QListWidget* DayShRxCheckListBox = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void BuildScheduleGroup();
    void PlaceControls();
    void NameEditChange();
    void ChangeDirSpeedButtonClick();
    void StartShCheckBoxClick();
    void FollowSchedule();
    void OkSpeedButtonClick();
    bool CheckName();
    bool CheckFolder(QString& folder);
    bool CheckExtensions();
    void WriteSchedule(TNodeSheduleData& schedule) const;
    int Message(int kind, int titleID, const QString& text, const QString& buttons,
                const QString& defaultButton);
    bool ScheduleShown() const;

    TMyNode* Node = nullptr;
    bool FromAddDialog = false;
    bool FolderFollowsName = false;
    std::unique_ptr<TNodeSheduleData> ScheduleCopy;
    QString PeriodLabelText;
    QString TimeLabelText;
    QString WhenFirstAlways;
    QString WhenFirstTimed;
    QString AutoName;
    bool Showing = false; // ShowSchedule is filling the controls
};
