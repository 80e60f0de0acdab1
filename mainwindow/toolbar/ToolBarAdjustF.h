#pragma once

#include <QDialog>
#include <QIcon>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class T3RKRegistry;

// One entry of the toolbar being adjusted.
struct TToolBarAdjustEntry {
    int ID = -1; // -1: a free slot, never listed
    bool Default = false;
    bool Separator = false;
    QString Caption;
    QIcon Picture;
};

// The toolbar the window edits: its catalogue, where its layout is stored and its caption setting.
struct TToolBarAdjustTarget {
    bool IsFTPExplorer = false;
    QString LayoutSetting; // "ToolButtons" or "ToolButtonsFTPExp"
    T3RKRegistry* Store = nullptr;
    std::vector<TToolBarAdjustEntry> Entries; // by ID
    // Captions under the buttons: possible only while the toolbar is drawn by the desktop style.
    bool CaptionsPossible = true;
    bool* Captions = nullptr;
    // The caption setting changed: the settings are to be saved.
    std::function<void()> CaptionsChanged;
    std::function<void()> ShowHelpContents;
};

// Lets the user choose and order a toolbar's buttons: one ticked line per shown button, from the
// toolbar's left end at the top; OK writes the layout, from the right end to the left, with every listed
// line as a word (its ID, plus 100 when shown).
class TToolBarAdjustForm : public QDialog {
    Q_OBJECT
public:
    explicit TToolBarAdjustForm(QWidget* parent = nullptr);

    // The modal result: 1 after OK wrote the layout, 2 otherwise.
    int Execute(const TToolBarAdjustTarget& target);
    void ApplyLanguageTexts();
    bool SaveLayout();
    void ResetButtonClick();
    void UpActionExecute();
    void DownActionExecute();
    void OkActionExecute();

    QLabel* NoteLabel = nullptr;
    QListWidget* ListView = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* UpButton = nullptr;
    QPushButton* DownButton = nullptr;
    QPushButton* ResetButton = nullptr;
    QCheckBox* UseToolButtonCaptionCheckBox = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddLine(int row, const TToolBarAdjustEntry& entry, bool shown);
    void MoveSelected(int by);
    void UpdateActions();
    const TToolBarAdjustEntry* EntryOf(int id) const;

    TToolBarAdjustTarget Target;
};
