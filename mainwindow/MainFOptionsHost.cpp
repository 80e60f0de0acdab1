#include "mainwindow/MainFOptionsHost.h"

#include "mainwindow/MainF.h"

T3RKRegistry* TMainFormOptionsHost::SettingsStore()
{
    return Form.Registry();
}

int TMainFormOptionsHost::LastOptionsPage() const
{
    return Form.LastOptionsPage;
}

void TMainFormOptionsHost::SetLastOptionsPage(int page)
{
    Form.LastOptionsPage = page;
}

void TMainFormOptionsHost::ShowHelpTopic(const QString& topic)
{
    Form.ShowHelpTopic(topic);
}

void TMainFormOptionsHost::ShowMessage(int icon, const QString& title, const QString& text, QWidget* owner)
{
    Form.ShowMessageDialog(icon, title, text, 30, "OK", "OK", false, false, owner, {}, {});
}

// No help file is installed yet: the request is dropped.
void TMainForm::ShowHelpTopic(const QString&) {}
