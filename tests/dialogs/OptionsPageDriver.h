#pragma once

// Runs the real settings dialog on one page for a test: the English texts, a host that records the
// frame's messages, and a helper that sets a page's controls by object name and presses OK.

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "dialogs/settings/OptionsF.h"
#include "mainwindow/ModalAnswers.h"
#include "support/TestEnv.h"

// Points the home folder into a temporary one before anything (the settings object's store) reads it:
// put it first among a fixture's bases.
struct TTemporaryHome {
    TTemporaryHome() { TestEnv::UseHome(Home.path()); }
    QTemporaryDir Home;
};

class TOptionsPageDriver : public IOptionsDialogHost {
public:
    // `host`: the main window's, where the test has one; else the driver is the host. A language already
    // loaded (the main window's) is kept.
    explicit TOptionsPageDriver(TProgrammOptions& options, IOptionsDialogHost* host = nullptr)
        : Options(options), Before(Language())
    {
        if (!Before) {
            Texts.LoadLanguage("English");
            SetLanguage(&Texts);
        }
        Form = std::make_unique<TOptionsForm>(host ? *host : *this);
    }
    ~TOptionsPageDriver() override
    {
        Form.reset();
        SetLanguage(Before);
    }

    T3RKRegistry* SettingsStore() override { return Options.Registry.get(); }
    int LastOptionsPage() const override { return 0; }
    void SetLastOptionsPage(int) override {}
    void ShowHelpTopic(const QString&) override {}
    void ShowMessage(int, const QString&, const QString& text, QWidget*) override { Messages << text; }

    // Opens the dialog on `page`, lets `act` set the controls, saves a screenshot named `shot` and
    // presses OK (Cancel when `cancel`); answers the modal result (1 closed by OK, 0 still open after it,
    // then closed by Cancel).
    int Run(int page, const std::function<void()>& act, const QString& shot = {})
    {
        Page = page;
        bool closedByOk = false;
        OnNextModal([this, act, shot, &closedByOk](QWidget*) {
            act();
            if (!shot.isEmpty())
                Form->grab().save(ScreenshotPath(shot));
            Form->OkSpeedButton->click();
            closedByOk = !Form->isVisible();
            if (!closedByOk)
                Form->CancelSpeedButton->click();
        });
        Form->Execute(Options, page);
        return closedByOk ? 1 : 0;
    }

    template <class W> W* Control(const char* name) const
    {
        W* control = Form->Page(Page)->findChild<W*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QCheckBox* Box(const char* name) const { return Control<QCheckBox>(name); }
    QComboBox* List(const char* name) const { return Control<QComboBox>(name); }
    // Sets a box as the user would, by clicking it when it differs.
    void SetBox(const char* name, bool ticked) const
    {
        if (Box(name)->isChecked() != ticked)
            Box(name)->click();
    }
    void Choose(const char* name, const QString& item) const
    {
        QComboBox* list = List(name);
        const int index = list->findText(item);
        EXPECT_GE(index, 0) << name << " has no item " << item.toStdString();
        list->setCurrentIndex(index);
    }
    // Types into an edit field as the user would, after clearing it.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    QString Stored(const QString& name) const { return Options.Registry->ReadSetting(name); }

    TProgrammOptions& Options;
    TLanguage* Before;
    TLanguage Texts{QString::fromLocal8Bit(qgetenv("KV_BINARY_DIR"))};
    std::unique_ptr<TOptionsForm> Form;
    QStringList Messages;
    int Page = 0;
};
