/*
 * Asks for a connection type in a modal window and hands back the answer. The chooser fills the
 * list, runs the window and then reads the selection from the form, which still exists after exec
 * returns. The first row of the list is a prompt, so a row number is turned into a type by
 * ConnectionTypeOfItem. Showing the window hides the language row and centres it; activating it
 * pushes it back inside the primary screen.
 */
#include "dialogs/settings/ConnectionTypeForm.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int PromptIndex = 0;

} // namespace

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
    TypeSpeedComboBox->setCurrentIndex(PromptIndex);
}

int TConnectionTypeForm::SelectedConnectionType() const
{
    const int index = TypeSpeedComboBox->currentIndex();
    // The prompt is not a type, so a list of five rows is passed on as four types.
    return ConnectionTypeOfItem(index, TypeSpeedComboBox->count() - 1);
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
    // Moving keeps the size. On a desktop from 0 to 1919, a frame 300 wide at 1800 ends at 2099
    // and is moved to start at 1620. Left and top come last, so a window larger than the desktop
    // keeps its upper left corner in view.
    frame.moveRight(qMin(frame.right(), desktop.right()));
    frame.moveBottom(qMin(frame.bottom(), desktop.bottom()));
    frame.moveLeft(qMax(frame.left(), desktop.left()));
    frame.moveTop(qMax(frame.top(), desktop.top()));
    move(frame.topLeft());
}

void TConnectionTypeForm::OkSpeedButtonClick()
{
    // Pressing Ok on the prompt counts as an answer: the selection moves to the row
    // ConnectionTypeOfItem gives for it before the window closes. A list holding only the prompt
    // has no such row and is left as it is.
    if (TypeSpeedComboBox->currentIndex() == PromptIndex && TypeSpeedComboBox->count() > 1)
        TypeSpeedComboBox->setCurrentIndex(ConnectionTypeOfItem(PromptIndex, TypeSpeedComboBox->count() - 1));
    accept();
}

int TConnectionTypeFormChooser::Choose(const std::vector<TConnectionType>& types, int& type)
{
    TConnectionTypeForm form;
    form.SetConnectionTypes(types);
    const int result = form.exec();
    // On cancel the caller's type keeps its old value, so the result has to be checked before type
    // is used as an answer.
    if (result == QDialog::Accepted)
        type = form.SelectedConnectionType();
    return result;
}
