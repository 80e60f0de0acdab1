/*
 * Runs a modal dialog that edits one proxy entry, held as a line of tagged values. Execute drives
 * it: it resets the controls, reads the line into them, lets the type handler adjust them and,
 * when the dialog ends with 1, writes the line anew. An empty line stands for a new entry. The
 * free functions look up a proxy already set on the system for the find button, first through
 * GetIEProxySettings and then in environment variables.
 */
#include "dialogs/settings/ProxyInfoF.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/ProxyList.h"

using namespace OptionsControls;

namespace {

// Types are stored as numbers and equal the item positions in the type box, so the order of the
// types must not change. This count also bounds UsualPorts.
constexpr int TypeCount = 5;
constexpr int SOCKS4Type = 2;
constexpr int FTPType = 4;
// The port a type usually listens on, proposed while no server is entered.
const char* const UsualPorts[TypeCount] = {"3128", "80", "1080", "1080", ""};

int NumberOr(const QString& text, int fallback)
{
    // The whole trimmed text has to be a number that fits an int. " 80 " gives 80, while an empty
    // text or "80x" gives the fallback.
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : fallback;
}

} // namespace

void ParseProxyServerText(const QString& text, const QString& protocol, QString& host, int& port)
{
    ParseProxyServerList(text, protocol, host, port);
}

void ReadIEProxyFromWinInet(const QString& protocol, QString& host, int& port)
{
    QString user, password, bypass;
    // A failed lookup leaves an empty host and port 0, which the caller tests for. User, password
    // and bypass list are received only because the call returns them, and are dropped.
    if (!GetIEProxySettings(protocol, host, port, user, password, bypass)) {
        host.clear();
        port = 0;
    }
}

void ReadIEProxyFromRegistry(const QString& protocol, QString& host, int& port)
{
    // The setting is read from the environment. ALL_PROXY counts only when all_proxy is not set at
    // all.
    QString setting = qEnvironmentVariable("all_proxy", qEnvironmentVariable("ALL_PROXY"));
    // Without a setting, host and port stay as the caller passed them.
    if (setting.trimmed().isEmpty())
        return;
    // "socks5://host:1080/" and the like: the scheme and a path are not part of the proxy's address.
    if (const qsizetype scheme = setting.indexOf(QStringLiteral("://")); scheme >= 0)
        setting = setting.mid(scheme + 3);
    // The path goes first, then everything up to the last @, which removes a user name and
    // password. From me:pw@host:1080/ this leaves me:pw@host:1080 and then host:1080.
    setting = setting.section(QLatin1Char('/'), 0, 0);
    setting = setting.section(QLatin1Char('@'), -1);
    ParseProxyServerText(setting, protocol, host, port);
}

TProxyInfoForm::TProxyInfoForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ProxyInfoForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    // The controls must exist before the texts are set on them. The title chosen here is
    // provisional, as Execute sets it again for a new or an existing entry.
    CreateControls();
    ApplyLanguageTexts(true);
    resize(233, 241);
}

void TProxyInfoForm::CreateControls()
{
    ProxyServerLabel = Named(new QLabel(this), "ProxyServerLabel");
    ProxyServerEdit = Named(new QLineEdit(this), "ProxyServerEdit");
    ProxyPortLabel = Named(new QLabel(this), "ProxyPortLabel");
    ProxyPortEdit = Named(new QLineEdit(this), "ProxyPortEdit");
    ProxyPortEdit->setMaxLength(7);
    ProxyUserLabel = Named(new QLabel(this), "ProxyUserLabel");
    ProxyUserEdit = Named(new QLineEdit(this), "ProxyUserEdit");
    ProxyPasswordLabel = Named(new QLabel(this), "ProxyPasswordLabel");
    ProxyPasswordEdit = Named(new QLineEdit(this), "ProxyPasswordEdit");
    ProxyPasswordEdit->setEchoMode(QLineEdit::Password);
    ProxyTypeLabel = Named(new QLabel(this), "ProxyTypeLabel");
    ProxyTypeComboBox = Named(new QComboBox(this), "ProxyTypeComboBox");
    FindProxyButton = Named(new QPushButton(this), "FindProxyButton");
    // Push buttons in a dialog become the default when focused unless this is turned off. Here and
    // on the cancel button it keeps the Enter key with OK.
    FindProxyButton->setAutoDefault(false);
    DontUseProxyCasheCheckBox = Named(new QCheckBox(this), "DontUseProxyCasheCheckBox");
    UseFTPProxyPasvModeCheckBox = Named(new QCheckBox(this), "UseFTPProxyPasvModeCheckBox");
    OkSpeedButton = Named(new QPushButton(this), "OkSpeedButton");
    OkSpeedButton->setDefault(true);
    CancelSpeedButton = Named(new QPushButton(this), "CancelSpeedButton");
    CancelSpeedButton->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(ProxyServerLabel, 0, 0);
    grid->addWidget(ProxyServerEdit, 0, 1, 1, 2);
    grid->addWidget(ProxyPortLabel, 1, 0);
    grid->addWidget(ProxyPortEdit, 1, 1);
    grid->addWidget(FindProxyButton, 1, 2);
    grid->addWidget(ProxyUserLabel, 2, 0);
    grid->addWidget(ProxyUserEdit, 2, 1, 1, 2);
    grid->addWidget(ProxyPasswordLabel, 3, 0);
    grid->addWidget(ProxyPasswordEdit, 3, 1, 1, 2);
    grid->addWidget(ProxyTypeLabel, 4, 0);
    grid->addWidget(ProxyTypeComboBox, 4, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkSpeedButton);
    buttons->addWidget(CancelSpeedButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(DontUseProxyCasheCheckBox);
    layout->addWidget(UseFTPProxyPasvModeCheckBox);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(ProxyTypeComboBox, &QComboBox::currentIndexChanged, this,
            &TProxyInfoForm::ProxyTypeComboBoxChange);
    connect(FindProxyButton, &QPushButton::clicked, this, &TProxyInfoForm::FindProxyButtonClick);
    connect(OkSpeedButton, &QPushButton::clicked, this, &TProxyInfoForm::OkSpeedButtonClick);
    // Cancel ends with 2, while closing the window or pressing Escape gives 0, the usual rejection
    // of a QDialog. Execute passes either on and leaves the line untouched.
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { done(2); });
}

void TProxyInfoForm::ApplyLanguageTexts(bool isNew)
{
    setWindowTitle(InterfaceText(lsOptionsForm, isNew ? 15140 : 15141));
    ProxyServerLabel->setText(InterfaceText(lsGeneralMessages, 13001));
    ProxyPortLabel->setText(InterfaceText(lsGeneralMessages, 13019));
    ProxyUserLabel->setText(InterfaceText(lsGeneralMessages, 13017));
    ProxyPasswordLabel->setText(InterfaceText(lsGeneralMessages, 13018));
    ProxyTypeLabel->setText(InterfaceText(lsOptionsForm, 15158));
    FindProxyButton->setText(InterfaceText(lsGeneralMessages, 13082));
    DontUseProxyCasheCheckBox->setText(InterfaceText(lsGeneralMessages, 13093));
    UseFTPProxyPasvModeCheckBox->setText(InterfaceText(lsGeneralMessages, 13094));
    OkSpeedButton->setText(InterfaceText(lsGeneralMessages, 13011));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
}

void TProxyInfoForm::Reset()
{
    // Rebuilding the list changes the current index several times. The type handler stays out of
    // it, and Execute calls it once when all fields are in place.
    const QSignalBlocker block(ProxyTypeComboBox);
    ProxyTypeComboBox->clear();
    for (int type = 0; type < TypeCount; ++type)
        ProxyTypeComboBox->addItem(ProxyTypeName(type));
    // These are the values of a new entry. ReadLine relies on them for an empty line, and needs
    // the type items to be there already.
    ProxyTypeComboBox->setCurrentIndex(0);
    for (QLineEdit* edit : {ProxyServerEdit, ProxyPortEdit, ProxyUserEdit, ProxyPasswordEdit})
        edit->clear();
    DontUseProxyCasheCheckBox->setChecked(true);
    UseFTPProxyPasvModeCheckBox->setChecked(false);
    FindProxyButton->setEnabled(true);
}

void TProxyInfoForm::ReadLine(const QString& line, int newID)
{
    ID = newID;
    // A new entry keeps the values from Reset and takes the number it was given.
    if (line.isEmpty())
        return;
    const auto value = [&line](const char* tag) { return XmlTagValue(line, QLatin1String(tag)); };
    // The line's own number wins; newID only steps in when the tag holds no valid number.
    ID = NumberOr(value("id"), newID);
    ProxyServerEdit->setText(value("server"));
    ProxyPortEdit->setText(value("port"));
    ProxyUserEdit->setText(value("user"));
    ProxyPasswordEdit->setText(value("password"));
    const int type = NumberOr(value("type"), 0);
    const QSignalBlocker block(ProxyTypeComboBox);
    // A type outside 0 to 4 falls back to 0, so a damaged line cannot leave the box without a
    // selection.
    ProxyTypeComboBox->setCurrentIndex(type >= 0 && type < TypeCount ? type : 0);
    // A missing or unreadable value counts as 1 here and as 0 for pasv, the same defaults that
    // Reset sets.
    DontUseProxyCasheCheckBox->setChecked(NumberOr(value("nocache"), 1) != 0);
    UseFTPProxyPasvModeCheckBox->setChecked(NumberOr(value("pasv"), 0) != 0);
    // Searching is offered for new entries only, so it cannot overwrite the server of an existing
    // one.
    FindProxyButton->setEnabled(false);
}

int TProxyInfoForm::Execute(QString& line, int newID)
{
    ApplyLanguageTexts(line.isEmpty());
    Reset();
    ReadLine(line, newID);
    // Has to follow ReadLine, because it looks at the type and at whether a server is entered. A
    // new entry gets port 3128 here, while an entry with a server keeps its own port.
    ProxyTypeComboBoxChange();
    const int result = exec();
    // The caller's line is rewritten only after OK; any other result leaves it as it was.
    if (result != 1)
        return result;
    // The tags are the ones ReadLine looks for, so a new value has to be added in both places.
    const QString values[][2] = {{"id", QString::number(ID)},
                                 {"server", ProxyServerEdit->text()},
                                 {"port", ProxyPortEdit->text()},
                                 {"user", ProxyUserEdit->text()},
                                 {"password", ProxyPasswordEdit->text()},
                                 {"type", QString::number(ProxyTypeComboBox->currentIndex())},
                                 {"nocache", DontUseProxyCasheCheckBox->isChecked() ? "1" : "0"},
                                 {"pasv", UseFTPProxyPasvModeCheckBox->isChecked() ? "1" : "0"}};
    line.clear();
    // Both arguments go into one call, which replaces them in a single pass. A password that
    // contains %1 is therefore not taken for a placeholder.
    for (const auto& [tag, value] : values)
        line += QStringLiteral("<%1>%2</%1>").arg(tag, value);
    return result;
}

void TProxyInfoForm::ProxyTypeComboBoxChange()
{
    const int type = ProxyTypeComboBox->currentIndex();
    // Only the field is disabled. Its text stays and is there again when another type is chosen.
    ProxyPasswordEdit->setEnabled(type != SOCKS4Type);
    PaintUsable(ProxyPasswordEdit, type != SOCKS4Type);
    UseFTPProxyPasvModeCheckBox->setEnabled(type != 0);
    // Type 0 has no use for this option, so the mark is cleared as well and is not stored with the
    // entry.
    if (type == 0)
        UseFTPProxyPasvModeCheckBox->setChecked(false);
    // With a server entered the port belongs to it and is left alone. Otherwise going from type 0
    // to type 2 changes 3128 to 1080, and type 4 empties the field.
    if (ProxyServerEdit->text().trimmed().isEmpty() && type >= 0 && type < TypeCount)
        ProxyPortEdit->setText(QLatin1String(UsualPorts[type]));
}

void TProxyInfoForm::FindProxyButtonClick()
{
    // The FTP type asks for the ftp proxy; the other types, SOCKS included, ask for the http one.
    const QString protocol = ProxyTypeComboBox->currentIndex() == FTPType ? "ftp" : "http";
    QString host;
    int port = 0;
    ReadIEProxyFromWinInet(protocol, host, port);
    // A host without a usable port counts as not found, so the environment is tried next. If that
    // fails too, the fields keep what the user has typed.
    if (host.isEmpty() || port <= 0)
        ReadIEProxyFromRegistry(protocol, host, port);
    if (host.isEmpty() || port <= 0)
        return;
    ProxyServerEdit->setText(host);
    ProxyPortEdit->setText(QString::number(port));
}

// The address parser finds no host in a text this short either.
bool TProxyInfoForm::IsDoubtful() const
{
    // A server of five characters, such as "proxy", is doubtful by its length alone. A port that
    // is empty, not a number or not above 0 is doubtful as well, since NumberOr turns the first
    // two into 0.
    const QString server = ProxyServerEdit->text().trimmed();
    return server.isEmpty() || server.size() < 6 || TURL(server).Host.isEmpty() ||
           NumberOr(ProxyPortEdit->text(), 0) <= 0;
}

void TProxyInfoForm::OkSpeedButtonClick()
{
    // A doubtful entry can still be accepted, but only by an explicit yes. With any other answer
    // the dialog stays open with its fields unchanged.
    if (IsDoubtful() &&
        MainWindowServices()->ShowMessageDialog({.Kind = mkQuestion,
                                                 .Title = InterfaceText(lsGeneralMessages, 13052),
                                                 .Text = InterfaceText(lsUserMessages, 14282),
                                                 .Seconds = 30,
                                                 .Buttons = QStringLiteral("YES NO"),
                                                 .DefaultButton = QStringLiteral("NO")}) != mrYes)
        return;
    done(1);
}
