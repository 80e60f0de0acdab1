/*
 * Builds one settings sheet out of two groups that the form fills and stores in different steps:
 * the HTTP group in the HTTP step, the FTP group in the Proxy step. Each group has its own kit of
 * check boxes, so filling or storing one leaves the other's boxes alone. Both combo boxes are
 * stored as list positions, which ties the order of their items to the settings. A change of
 * language empties and refills the lists, so the chosen position is carried across by hand.
 */
#include "dialogs/settings/HTTPPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"

namespace {

using T = TProgrammOptions;

const QString HTTP11 = QStringLiteral("HTTP/1.1");
const QString HTTP10 = QStringLiteral("HTTP/1.0");

const std::vector<TBoundCheck> HTTPChecks = {
    {"UseCookiesCheckBox", 15453, &T::UseCookies},
    {"UseReffererCheckBox", 15454, &T::UseAutoRefferer},
    {"NotUseHttpCacheCheckBox", 15457, &T::NotUseHTTPCache},
};

const std::vector<TBoundCheck> FTPChecks = {
    {"UseAutoFullDownloadFTPFolderCheckBox", 15510, &T::UseAutoFullDownloadFTPFolder},
};

// The agents in the order of the settings object's table; the last (the system browser's own) is offered
// only when the table has it.
const int UserAgentCount = 9;
// Positions 0 to 7 are there in either case; the browser's own entry can only be position 8, so
// leaving it out shifts no other index.
QStringList UserAgentItems(bool withBrowserOwn)
{
    QStringList items = {QStringLiteral("Kelvane"),
                         QStringLiteral("Microsoft Internet Explorer 7.0"),
                         QStringLiteral("Microsoft Internet Explorer 6.0"),
                         QStringLiteral("Microsoft Internet Explorer 5.0"),
                         QStringLiteral("Mozilla Firefox 3.0.4"),
                         QStringLiteral("Netscape Communicator 4.7"),
                         QStringLiteral("Opera 9.50"),
                         InterfaceText(lsOptionsForm, 15455)};
    if (withBrowserOwn)
        items << InterfaceText(lsOptionsForm, 15458);
    return items;
}

class THTTPPage : public TOptionsPage {
public:
    THTTPPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet) { Build(); }

private:
    void Build();
    QGroupBox* BuildHTTPGroup();
    QGroupBox* BuildFTPGroup();
    void Fill() override;
    void FillFTP();
    TStoreResult Store() override;
    TStoreResult StoreFTP();
    void ApplyLanguageTexts() override;
    void RefillUserAgents();
    bool HasBrowserOwnAgent() const;

    TOptionsPageKit FTPKit{Form, Sheet};
    QComboBox* UserAgentComboBox = nullptr;
    QCheckBox* UseHTTP1_1CheckBox = nullptr;
    QCheckBox* UseFTPPasvModeCheckBox = nullptr;
    QComboBox* FTPoverSSLComboBox = nullptr;
};

void THTTPPage::Build()
{
    auto* layout = new QVBoxLayout(Sheet);
    layout->addWidget(BuildHTTPGroup());
    layout->addWidget(BuildFTPGroup());
    layout->addStretch();
    Form.OnFill(TOptionsFill::Proxy, [this] { FillFTP(); });
    Form.OnStore(TOptionsStore::Proxy, [this] { return StoreFTP(); });
    Join(TOptionsFill::HTTP, TOptionsStore::HTTP);
}

QGroupBox* THTTPPage::BuildHTTPGroup()
{
    QGroupBox* group = Kit.Group("HTTPOptionsGroupBox", 15459);
    UserAgentComboBox = Kit.List("UserAgentComboBox");
    UseHTTP1_1CheckBox = Kit.Check("UseHTTP1_1CheckBox", 15452);
    auto* grid = new QGridLayout(group);
    grid->addWidget(Kit.Label("UserAgentLabel", 15451), 0, 0);
    grid->addWidget(UserAgentComboBox, 0, 1);
    grid->addWidget(UseHTTP1_1CheckBox, 1, 0, 1, 2);
    int row = 2;
    for (QCheckBox* box : Kit.Checks(HTTPChecks))
        grid->addWidget(box, row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

QGroupBox* THTTPPage::BuildFTPGroup()
{
    QGroupBox* group = FTPKit.Group("FTPOptionsGroupBox", 15469);
    UseFTPPasvModeCheckBox = FTPKit.Check("UseFTPPasvModeCheckBox", 15155);
    FTPoverSSLComboBox = FTPKit.List("FTPoverSSLComboBox");
    auto* grid = new QGridLayout(group);
    grid->addWidget(UseFTPPasvModeCheckBox, 0, 0, 1, 2);
    grid->addWidget(FTPKit.Label("FTPoverSSLLabel", 30371, lsOtherForms), 1, 0);
    grid->addWidget(FTPoverSSLComboBox, 1, 1);
    // The table has a single row, so front() is its only box; a second row would need its own
    // place in this grid.
    grid->addWidget(FTPKit.Checks(FTPChecks).front(), 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

bool THTTPPage::HasBrowserOwnAgent() const
{
    // Without an options object the full list of nine is offered; with one, an empty ninth table
    // entry drops the last item.
    return !Form.Options || !Form.Options->UserAgents[UserAgentCount - 1].isEmpty();
}

void THTTPPage::RefillUserAgents()
{
    // clear() loses the selection, so the index is read first. If 8 was chosen and only eight
    // items come back, 8 < 8 fails and nothing is selected.
    const int chosen = UserAgentComboBox->currentIndex();
    UserAgentComboBox->clear();
    UserAgentComboBox->addItems(UserAgentItems(HasBrowserOwnAgent()));
    UserAgentComboBox->setCurrentIndex(chosen < UserAgentComboBox->count() ? chosen : -1);
}

void THTTPPage::Fill()
{
    const TProgrammOptions& options = Options();
    RefillUserAgents();
    // A stored index past the end shows as no selection instead of another agent, which is the
    // state Store recognises by its -1.
    UserAgentComboBox->setCurrentIndex(
        options.UserAgentIndex < UserAgentComboBox->count() ? options.UserAgentIndex : -1);
    // Only the exact text "HTTP/1.1" ticks the box; any other stored version shows as clear and is
    // written back as "HTTP/1.0" unless the user ticks it.
    UseHTTP1_1CheckBox->setChecked(options.HTTPVer == HTTP11);
    Kit.FillChecks(options);
}

void THTTPPage::FillFTP()
{
    const TProgrammOptions& options = Options();
    FTPKit.FillChecks(options);
    UseFTPPasvModeCheckBox->setChecked(options.UseFTPPASVMode);
    FTPoverSSLComboBox->setCurrentIndex(options.FTPSSLType);
}

// An agent beyond the items offered (no selection) is kept as stored.
TStoreResult THTTPPage::Store()
{
    TProgrammOptions& options = Options();
    if (UserAgentComboBox->currentIndex() >= 0)
        options.UserAgentIndex = UserAgentComboBox->currentIndex();
    options.HTTPVer = UseHTTP1_1CheckBox->isChecked() ? HTTP11 : HTTP10;
    Kit.StoreChecks(options);
    return TStoreResult::Stored;
}

TStoreResult THTTPPage::StoreFTP()
{
    TProgrammOptions& options = Options();
    // The old setting has to be compared before it is overwritten below. A change in either
    // direction sets the flag, and nothing on this page resets it.
    if (options.UseFTPPASVMode != UseFTPPasvModeCheckBox->isChecked())
        options.HadAutoSetPasvMode = true;
    options.UseFTPPASVMode = UseFTPPasvModeCheckBox->isChecked();
    FTPKit.StoreChecks(options);
    options.FTPSSLType = FTPoverSSLComboBox->currentIndex();
    return TStoreResult::Stored;
}

void THTTPPage::ApplyLanguageTexts()
{
    FTPKit.Translate();
    RefillUserAgents();
    // On the first call the list is empty and the index -1. addItems would then select the first
    // item, so restoring -1 leaves the choice open until FillFTP sets the stored type, which it
    // can do only once the items are there.
    const int chosen = FTPoverSSLComboBox->currentIndex();
    FTPoverSSLComboBox->clear();
    FTPoverSSLComboBox->addItems({InterfaceText(lsOtherForms, 30372), QStringLiteral("Explicit SSL"),
                                  QStringLiteral("Explicit TSL"), QStringLiteral("Implicit SSL")});
    FTPoverSSLComboBox->setCurrentIndex(chosen);
}

} // namespace

void BuildHTTPPage(TOptionsForm& form, QWidget* sheet)
{
    // The callbacks registered with the form capture the page's this pointer, so the page must
    // live as long as the form can still run them.
    new THTTPPage(form, sheet);
}
