#pragma once

// A settings page run from the real main window, for pages whose settings the main window acts on and
// whose refusals show the main window's message box.

#include "OptionsPageDriver.h"
#include "mainwindow/MainFOptionsHost.h"
#include "mainwindow/MainFormHarness.h"

class TMainWindowPageFixture : public TMainFormHarness {
protected:
    void SetUp() override
    {
        TMainFormHarness::SetUp();
        Start();
        Host = std::make_unique<TMainFormOptionsHost>(*Form);
        Dialog = std::make_unique<TOptionsPageDriver>(Options(), Host.get());
    }
    void TearDown() override
    {
        Dialog.reset();
        Host.reset();
        TMainFormHarness::TearDown();
    }
    // Answers the next message box with the button of that caption and records its text.
    void AnswerMessage(const QString& caption = "OK")
    {
        OnNextModal(
            [caption](QWidget* box) {
                if (box->objectName() != "MessageForm")
                    return;
                for (QPushButton* button : VisibleButtons(box))
                    if (button->text() == caption)
                        button->click();
            },
            &Messages);
    }
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TSeenBox& box : Messages)
            texts << box.Text;
        return texts;
    }

    std::unique_ptr<TMainFormOptionsHost> Host;
    std::unique_ptr<TOptionsPageDriver> Dialog;
    QList<TSeenBox> Messages;
};
