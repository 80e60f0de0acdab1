#pragma once

#include "mainwindow/OptionsDialog.h"

class TMainForm;

// The main window as the settings dialog reaches it.
class TMainFormOptionsHost : public IOptionsDialogHost {
public:
    explicit TMainFormOptionsHost(TMainForm& form) : Form(form) {}
    T3RKRegistry* SettingsStore() override;
    int LastOptionsPage() const override;
    void SetLastOptionsPage(int page) override;
    void ShowHelpTopic(const QString& topic) override;
    void ShowMessage(int icon, const QString& title, const QString& text, QWidget* owner) override;

private:
    TMainForm& Form;
};
