#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSitePassword;

// Edits one site-manager entry: the site pattern, a login, the save folder or category, the limits and
// the proxy. The site manager's list stores and checks the entry.
class TSitePasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TSitePasswordForm(QWidget* owner = nullptr);

    // Shows the editor for `entry` (null: a new entry proposing PresetSite); 1 when an entry was stored.
    // The entry is found again by its ID on OK: it may have gone while the window was open.
    int Execute(TSitePassword* entry);
    void ApplyLanguageTexts();
    void OkSpeedButtonClick();
    void ChangeDirSpeedButtonClick();

    QString PresetSite;

    QComboBox* SiteComboBox = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QCheckBox* UseSaveToCheckBox = nullptr;
    QComboBox* SaveToComboBox = nullptr;
    QPushButton* ChangeDirSpeedButton = nullptr;
    QCheckBox* UseSaveToCategoryCheckBox = nullptr;
    QComboBox* CategoryComboBoxEx = nullptr;
    QCheckBox* UseMaxSectionsCheckBox = nullptr;
    QComboBox* MaxSectionsComboBox = nullptr;
    QCheckBox* UseMaxDownloadsCheckBox = nullptr;
    QComboBox* MaxDownloadsComboBox = nullptr;
    QComboBox* ProxyServerComboBox = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void UseSaveToCheckBoxClick();
    void UseSaveToCategoryCheckBoxClick();
    void LimitClick(QCheckBox* box, QComboBox* list, int programValue);
    void SetLimitFromEntry(QCheckBox* box, QComboBox* list, int value);
    void FillCategories(int nodeID);
    void AddCategoryChildren(int parentID, int indent);
    void SelectCategory(int nodeID);
    void FillProxies(int proxyID);
    void ProxyServerComboBoxChange();
    int ChosenProxyID() const;
    TSitePassword* CurrentEntry() const;

    int EntryID = -1; // -1: a new entry
    QLabel* SiteLabel = nullptr;
    QGroupBox* SPUserPwdGroupBox = nullptr;
    QLabel* UserLabel = nullptr;
    QLabel* PasswordLabel = nullptr;
    QGroupBox* SaveToGroupBox = nullptr;
    QGroupBox* LimitsGroupBox = nullptr;
    QGroupBox* ProxyGroupBox = nullptr;
};
