#pragma once

// Shared set-up of the settings tests: an empty store, a program folder with the shipped
// "typeconn.cfg", a recording main window and a connection-type chooser that picks a list item.

#include "FakeMainWindow.h"
#include "core/ConnectionTypes.h"
#include "core/Reg3rk.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (TRootKey root : {TRootKey::HKEY_CURRENT_USER, TRootKey::HKEY_LOCAL_MACHINE})
            QFile::remove(TRegistry::HiveFileName(root));
        Fake.Program = ProgramDir.path() + "/";
        InstallTypes(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/typeconn.cfg"));
    }

    void InstallTypes(const QByteArray& contents)
    {
        TestEnv::WriteFile(Fake.Program + "typeconn.cfg", contents);
    }

    static QMap<QString, QString> StoredValues()
    {
        QMap<QString, QString> values;
        TRegistry registry;
        if (!registry.OpenKey("\\Software\\3rk\\Kelvane", false))
            return values;
        for (const QString& name : registry.GetValueNames())
            values.insert(name, registry.ReadString(name));
        return values;
    }
    static void Store(const QString& name, const QString& value)
    {
        T3RKRegistry("Kelvane").WriteSetting(name, value);
    }
    static void Remove(const QString& name) { T3RKRegistry("Kelvane").DeleteSetting(name); }

    QTemporaryDir ProgramDir;
    TFakeMainWindow Fake;
    int ChooserRuns = 0;
    int ChosenIndex = 0; // the list item the chooser picks (0: the prompt); below 0 closes the window

    // Picks the list item as the window would take it (the window itself is tested with the dialogs).
    struct TChooser : IConnectionTypeChooser {
        SettingsFixture* Fixture;
        explicit TChooser(SettingsFixture* fixture) : Fixture(fixture) {}
        int Choose(const std::vector<TConnectionType>& types, int& type) override
        {
            ++Fixture->ChooserRuns;
            if (Fixture->ChosenIndex < 0)
                return 0;
            type = ConnectionTypeOfItem(Fixture->ChosenIndex, int(types.size()));
            return 1;
        }
    } Chooser{this};
    TServiceScope Services{{.MainWindow = &Fake, .ConnectionTypeChooser = &Chooser}};
};
