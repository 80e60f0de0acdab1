// The plug-ins page: rows from the plug-in manager, the check marks switch plug-ins when the dialog
// stores, a plug-in for a newer program cannot be ticked, and one that refuses keeps its old state.
#include "OptionsPageFixture.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// One row of the fake manager. Refuses comes last and has a default, so ordinary plug-ins can be
// listed with three values.
struct TFakePlugin {
    QString Title;
    bool Enabled;
    bool Compatible;
    bool Refuses = false;
};

// Stands in for the plug-in manager. The page reads its rows from List, and what it asks to be
// done is noted in Calls, so a test can check both the resulting state and the order of the
// requests.
class TFakePlugins : public IOptionsPlugins {
public:
    QList<TFakePlugin> List;
    QStringList Calls;
    int Count() const override { return int(List.size()); }
    // Kinds of information without a case of their own answer "info" and their number, so the page
    // gets a text for each of them.
    QString Info(int index, TInfo info) const override
    {
        switch (info) {
        case Title: return List[index].Title;
        case VersionText: return "1.2";
        case HomePageUrl: return "http://www.kelvane.example/plugins/" + List[index].Title;
        default: return QString("info%1").arg(int(info));
        }
    }
    QString FileName(int index) const override { return List[index].Title + ".so"; }
    bool IsEnabled(int index) const override { return List[index].Enabled; }
    bool IsVersionCompatible(int index) const override { return List[index].Compatible; }
    // The request is noted before the refusal is decided, so a refused switch still appears in
    // Calls while Enabled keeps its old value.
    bool SetEnabled(int index, bool enabled) override
    {
        Calls << QString("%1 %2").arg(List[index].Title).arg(enabled ? "on" : "off");
        if (List[index].Refuses)
            return false;
        List[index].Enabled = enabled;
        return true;
    }
    void ShowSettings(int index) override { Calls << "settings " + List[index].Title; }
    void RebuildMenu() override { Calls << "menu"; }
};

class PluginsPageTest : public OptionsPageFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because it creates the Host that receives the plug-in list
        // below.
        OptionsPageFixture::SetUp();
        // One plug-in for each case: alpha is on and can be switched off, beta is not compatible,
        // gamma refuses to be switched, and delta can be switched on.
        Plugins.List = {{"alpha", true, true}, {"beta", false, false}, {"gamma", false, true, true},
                        {"delta", false, true}};
        Host->PluginList = &Plugins;
    }
    // Looks the row up anew at each call, so no item pointer is kept across a click on Apply.
    static QTreeWidgetItem* Row(TOptionsForm& form, int row)
    {
        return Control<QTreeWidget>(form, "PluginsListView")->topLevelItem(row);
    }
    TFakePlugins Plugins;
};

TEST_F(PluginsPageTest, MarksSwitchThePluginsWhenStored)
{
    Run(19, [&](TOptionsForm& form) {
        auto* memo = Control<QPlainTextEdit>(form, "PlugInInfoMemo");
        EXPECT_TRUE(memo->toPlainText().contains("Plugins/")) << "the general text";
        // No row is selected yet, so there is no plug-in whose settings could be opened.
        EXPECT_FALSE(Control<QPushButton>(form, "PluginOptionsBitBtn")->isEnabled());
        EXPECT_EQ(Row(form, 0)->text(3), "Yes");
        EXPECT_EQ(Row(form, 1)->checkState(0), Qt::Unchecked);

        Control<QTreeWidget>(form, "PluginsListView")->setCurrentItem(Row(form, 0));
        EXPECT_EQ(Control<QGroupBox>(form, "PluginInfoGroupBox")->title(), " alpha v.1.2 ");
        EXPECT_TRUE(memo->toPlainText().contains("WWW: http://www.kelvane.example/kv/alpha"));
        Click(form, "PluginOptionsBitBtn");

        // Switched off by hand, so that its state after the rejected tick shows whether the page
        // took that tick for a change.
        form.ApplySpeedButton->setEnabled(false);
        Row(form, 1)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(Row(form, 1)->checkState(0), Qt::Unchecked) << "needs a newer program";
        ASSERT_EQ(Fake.Messages.size(), 1);
        EXPECT_TRUE(Fake.Messages[0].Text.contains("newer"));
        EXPECT_FALSE(form.ApplySpeedButton->isEnabled());

        // Three real changes wait for Apply: alpha off, gamma on and delta on. Until then the
        // manager has been told nothing about them.
        Row(form, 0)->setCheckState(0, Qt::Unchecked);
        Row(form, 2)->setCheckState(0, Qt::Checked);
        Row(form, 3)->setCheckState(0, Qt::Checked);
        EXPECT_TRUE(form.ApplySpeedButton->isEnabled());
        Shoot(form, "OptionsFormPluginsPage");
        // Apply stores but leaves the dialog open, so the rows can be read again with the state
        // each plug-in really has.
        Click(form, "ApplySpeedButton");
        EXPECT_EQ(Row(form, 2)->checkState(0), Qt::Unchecked) << "gamma refused and keeps its state";
        EXPECT_EQ(Row(form, 2)->text(3), "No");
        EXPECT_EQ(Row(form, 3)->text(3), "Yes");
        // Closes the dialog, which Run needs to return. The changes went out with Apply already,
        // so Cancel adds no calls.
        Click(form, "CancelSpeedButton");
    });
    // The settings click comes first, then the switches in row order, then a single menu rebuild.
    // Beta is missing because its tick was taken back before storing.
    EXPECT_EQ(Plugins.Calls, QStringList({"settings alpha", "alpha off", "gamma on", "delta on", "menu"}));
    EXPECT_FALSE(Plugins.List[0].Enabled);
    EXPECT_TRUE(Plugins.List[3].Enabled);
}

TEST_F(PluginsPageTest, WithoutPluginsTheListIsEmptyAndTheSettingsCannotOpen)
{
    // The list is emptied after SetUp and before the dialog opens, so the page is filled from a
    // manager without rows.
    Plugins.List.clear();
    Run(19, [](TOptionsForm& form) {
        EXPECT_EQ(Control<QTreeWidget>(form, "PluginsListView")->topLevelItemCount(), 0);
        EXPECT_FALSE(Control<QPushButton>(form, "PluginOptionsBitBtn")->isEnabled());
        EXPECT_FALSE(Control<QPlainTextEdit>(form, "PlugInInfoMemo")->toPlainText().isEmpty());
        Click(form, "OkSpeedButton");
    });
    // OK rebuilds the menu even when there was nothing to switch.
    EXPECT_EQ(Plugins.Calls, QStringList{"menu"});
}

} // namespace
