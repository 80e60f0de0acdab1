#include "core/ConnectionTypes.h"

#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The index of the prompt and the entry the prompt stands for when the user picks nothing.
constexpr int promptIndex = 0;
constexpr int fallbackType = 4;

// The type the settings fall back to while none is chosen: the fourth, or the last of a shorter list.
int ClampedFallbackType(int typeCount)
{
    if (typeCount >= fallbackType || typeCount <= 0)
        return fallbackType;
    return typeCount;
}

} // namespace

bool SettingsStrToInt(const QString& text, int& value)
{
    qsizetype digitsFrom = (text.startsWith('-') || text.startsWith('+')) ? 1 : 0;
    if (text.size() <= digitsFrom)
        return false;
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    bool ok = false;
    const int result = text.toInt(&ok, 10);
    if (ok)
        value = result;
    return ok;
}

bool ParseConnectionTypeLine(const QString& line, TConnectionType& type)
{
    const QStringList fields = line.split('#');
    if (fields.size() != 9)
        return false;
    TConnectionType parsed;
    parsed.Name = fields[0];
    parsed.SpeedText = fields[1];
    int* numbers[] = {&parsed.MaxSections,  &parsed.MaxDownloads,    &parsed.MinSectionSize,
                      &parsed.AverageSpeed, &parsed.AverageSections, &parsed.SlowSpeed,
                      &parsed.SlowSections};
    for (int i = 0; i < 7; ++i)
        if (!SettingsStrToInt(fields[i + 2], *numbers[i]))
            return false;
    type = parsed;
    return true;
}

std::vector<TConnectionType> ReadConnectionTypesFile(const QString& path)
{
    std::vector<TConnectionType> types;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return types;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        TConnectionType type;
        if (ParseConnectionTypeLine(line, type))
            types.push_back(type);
    }
    return types;
}

int ConnectionSpeedOfText(const QString& speedText)
{
    const qsizetype at = speedText.indexOf(" bps");
    if (speedText.isEmpty() || at < 0)
        return 256000;
    int bits = 0;
    if (!SettingsStrToInt(speedText.left(at), bits))
        return -1;
    const int bytes = bits / 8;
    return bytes <= 512 ? 1024 : bytes;
}

// --- The first-run window -------------------------------------------------------------------------

TConnectionTypeForm::TConnectionTypeForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("ConnectionTypeForm");
    setWindowTitle(QString::fromUtf8("Выбор типа соединения с Интернет"));
    TypeSpeedComboBox = new QComboBox(this);
    TypeSpeedComboBox->setObjectName("TypeSpeedComboBox");
    OkSpeedButton = new QPushButton("Ok", this);
    OkSpeedButton->setObjectName("OkSpeedButton");
    OkSpeedButton->setDefault(true);
    LanguageLabel = new QLabel("Language:", this);
    LanguageLabel->setObjectName("LanguageLabel");
    LanguageComboBox = new QComboBox(this);
    LanguageComboBox->setObjectName("LanguageComboBox");

    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(LanguageLabel);
    languageRow->addWidget(LanguageComboBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(languageRow);
    layout->addWidget(TypeSpeedComboBox);
    layout->addWidget(OkSpeedButton, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(OkSpeedButton, &QPushButton::clicked, this, &TConnectionTypeForm::OkSpeedButtonClick);
}

QString TConnectionTypeForm::PromptText()
{
    return QString::fromUtf8("-= Укажите тип вашего Интернет соединения =-");
}

void TConnectionTypeForm::SetConnectionTypes(const std::vector<TConnectionType>& types)
{
    TypeSpeedComboBox->clear();
    TypeSpeedComboBox->addItem(PromptText());
    for (const TConnectionType& type : types)
        TypeSpeedComboBox->addItem(type.Name);
    TypeSpeedComboBox->setCurrentIndex(promptIndex);
}

int TConnectionTypeForm::SelectedConnectionType() const
{
    const int index = TypeSpeedComboBox->currentIndex();
    return index > promptIndex ? index : ClampedFallbackType(TypeSpeedComboBox->count() - 1);
}

void TConnectionTypeForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

bool TConnectionTypeForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TConnectionTypeForm::FormShow()
{
    LanguageLabel->hide();
    LanguageLabel->setEnabled(false);
    LanguageComboBox->hide();
    LanguageComboBox->setEnabled(false);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    raise();
    activateWindow();
}

void TConnectionTypeForm::FormActivate()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveRight(qMin(frame.right(), desktop.right()));
    frame.moveBottom(qMin(frame.bottom(), desktop.bottom()));
    frame.moveLeft(qMax(frame.left(), desktop.left()));
    frame.moveTop(qMax(frame.top(), desktop.top()));
    move(frame.topLeft());
}

void TConnectionTypeForm::OkSpeedButtonClick()
{
    if (TypeSpeedComboBox->currentIndex() == promptIndex && TypeSpeedComboBox->count() > 1)
        TypeSpeedComboBox->setCurrentIndex(ClampedFallbackType(TypeSpeedComboBox->count() - 1));
    accept();
}

int RunConnectionTypeChooser(TConnectionTypeForm& form)
{
    IConnectionTypeChooser* chooser = ServiceHost().ConnectionTypeChooser;
    return chooser ? chooser->Choose(form) : form.exec();
}

// --- Connection types of the settings object ------------------------------------------------------

void TProgrammOptions::LoadConnectionTypes()
{
    const std::vector<TConnectionType> types = ReadConnectionTypesFile(ProgramFolder() + "typeconn.cfg");
    ConnectionTypes.insert(ConnectionTypes.end(), types.begin(), types.end());
}

const TConnectionType* TProgrammOptions::ChosenConnectionType() const
{
    const int index = ConnectionType > 0 ? ConnectionType - 1 : fallbackType - 1;
    if (index >= static_cast<int>(ConnectionTypes.size()))
        return nullptr;
    return &ConnectionTypes[index];
}

bool TProgrammOptions::ApplyConnectionType()
{
    if (ConnectionTypes.empty())
        return true;
    // A type beyond the list (a short or replaced typeconn.cfg) is treated like an empty list, so that
    // neither the start-up nor the factory reset fails on it.
    const TConnectionType* type = ChosenConnectionType();
    if (!type)
        return false;
    SpeedModePar10 = type->AverageSpeed;
    SpeedModePar11 = type->AverageSections;
    SpeedModePar20 = type->SlowSpeed;
    SpeedModePar21 = type->SlowSections;
    return true;
}

void TProgrammOptions::UpdateConnectionSpeed()
{
    ConnectionSpeed = 7000;
    const TConnectionType* type = ChosenConnectionType();
    const int speed = type ? ConnectionSpeedOfText(type->SpeedText) : -1;
    if (speed < 0)
        return;
    ConnectionSpeed = speed;
    ManualSpeedLimit = qMin(ManualSpeedLimit, ConnectionSpeed);
}

int TProgrammOptions::ChooseConnectionType()
{
    if (!MainWindowServices()->IsPresent())
        return 0;
    TConnectionTypeForm form;
    form.SetConnectionTypes(ConnectionTypes);
    const int result = RunConnectionTypeChooser(form);
    if (result == QDialog::Accepted)
        ConnectionType = form.SelectedConnectionType();
    return result;
}
