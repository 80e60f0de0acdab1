/*
 * Builds a problem report from the dialog's controls and passes it to the user's mail program. The
 * Next button first makes a mailto link; one of at most 4095 characters is opened as it is, and a
 * longer one gives way to an .eml file with the same body. Link and file both take their lines
 * from BodyLines, which reads the controls at the moment of the call. Between the steps an empty
 * error text stands for success, and only then does the button close the window.
 */
#include "dialogs/download/ReportF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringEncoder>
#include <QStyle>
#include <QSysInfo>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/Named.h"
#include "platform/Shell.h"

namespace {

const char* const Title = "Kelvane";
const char* const Version = "5.7.6.1233";
// The mail programs' limit on a link's length.
constexpr int kMaxLinkLength = 4095;
// Counted from 0, so this is the second line of bugtype.cfg. The order of lines in that file
// therefore matters: moving them makes another problem type ask for the address.
constexpr int kUrlRequestIndex = 1;
// This must stay the beginning of UrlRequest, because ProblemComboBoxChange looks for it to tell
// whether the request is already in the message.
const char* const UrlRequestMark = "Внимание! ";
const char* const UrlRequest =
    "Внимание! Для успешного решения разработчиками возникшей проблемы укажите URL "
    "скачиваемого файла с которым произошла ошибка: ";

QLabel* BoldLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = Named(new QLabel(text, parent), name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap glyph)
{
    auto* button = Named(new QToolButton(parent), name);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// Lines as a text list reads them: a final line break ends the last line, it does not start another.
QStringList TextLines(const QString& text)
{
    // The two-character break comes first in the pattern, so a CR LF pair counts as one break:
    // "a\r\nb" gives two lines, not three.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // "a\n" splits into "a" and "", and the empty tail is dropped, while "a\n\n" keeps one empty
    // line. An empty text is left as a single empty line.
    if (!text.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString JoinLines(const QStringList& lines)
{
    // Every line gets its own CR LF, the last one too: "a" and "b" become "a\r\nb\r\n". EmlText
    // relies on this to end its headers.
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

QString SystemVersion()
{
    return QSysInfo::prettyProductName() + ' ' + QSysInfo::kernelVersion();
}

} // namespace

// The order matters here: BuildLayout creates the controls that the later calls use. The problem
// types are loaded before the signals are connected, so selecting the first type does not run
// ProblemComboBoxChange.
TReportForm::TReportForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(QStringLiteral("Сообщение об ошибке"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(false);
    BuildLayout();
    setFixedSize(449, 470);
    LoadProblemTypes();
    connect(ProblemComboBox, &QComboBox::currentIndexChanged, this, &TReportForm::ProblemComboBoxChange);
    connect(OpenLogSpeedButton, &QToolButton::clicked, this, &TReportForm::OpenLogSpeedButtonClick);
    connect(OkSpeedButton, &QToolButton::clicked, this, &TReportForm::OkSpeedButtonClick);
    connect(CancelSpeedButton, &QToolButton::clicked, this, &QDialog::reject);
    connect(HelpSpeedButton, &QToolButton::clicked, this, &TReportForm::HelpSpeedButtonClick);
}

void TReportForm::BuildLayout()
{
    IntroLabel =
        Named(new QLabel(QStringLiteral("Сообщение будет отправлено разработчикам по электронной почте. "
                                        "Перед отправкой вы сможете проверить и изменить его."),
                         this),
              "IntroLabel");
    IntroLabel->setWordWrap(true);
    TypeLabel = BoldLabel(this, "TypeLabel", QStringLiteral("Тип проблемы:"));
    ProblemComboBox = Named(new QComboBox(this), "ProblemComboBox");
    MessageLabel = BoldLabel(this, "MessageLabel", QStringLiteral("Сообщение:"));
    MessageMemo = Named(new QPlainTextEdit(this), "MessageMemo");
    MessageMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MessageMemo->setPlainText(QStringLiteral("Здравствуйте, уважаемые разработчики программы Kelvane!\n\n"
                                             "У меня возникла следующая проблема:"));
    AttachLabel =
        BoldLabel(this, "AttachLabel", QStringLiteral("Присоединить к сообщению лог файл закачки?"));
    AttachFileNameEdit = Named(new QLineEdit(this), "AttachFileNameEdit");
    OpenLogSpeedButton =
        SpeedButton(this, "OpenLogSpeedButton", QStringLiteral("Присоединить"), QStyle::SP_DialogOpenButton);
    IncludePOCheckBox =
        Named(new QCheckBox(QStringLiteral("Включить в сообщение конфигурацию Kelvane"), this),
              "IncludePOCheckBox");
    IncludeWICheckBox =
        Named(new QCheckBox(QStringLiteral("Включить в сообщение информацию о версии Windows"), this),
              "IncludeWICheckBox");
    IncludePOCheckBox->setChecked(true);
    IncludeWICheckBox->setChecked(true);
    OkSpeedButton = SpeedButton(this, "OkSpeedButton", QStringLiteral("Далее >>"), QStyle::SP_DialogOkButton);
    CancelSpeedButton =
        SpeedButton(this, "CancelSpeedButton", QStringLiteral("Отмена"), QStyle::SP_DialogCancelButton);
    HelpSpeedButton =
        SpeedButton(this, "HelpSpeedButton", QStringLiteral("Помощь"), QStyle::SP_DialogHelpButton);
    // One file dialog is kept for the life of the form, as its child, and opened again for each
    // choice.
    OpenLogDialog = Named(new QFileDialog(this), "OpenLogDialog");
    OpenLogDialog->setNameFilter(QStringLiteral("KV log files (*.log)"));
    OpenLogDialog->setDefaultSuffix(QStringLiteral("log"));
    OpenLogDialog->setFileMode(QFileDialog::ExistingFile);

    auto* attach = new QHBoxLayout;
    attach->addWidget(AttachFileNameEdit);
    attach->addWidget(OpenLogSpeedButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(HelpSpeedButton);
    buttons->addStretch();
    buttons->addWidget(OkSpeedButton);
    buttons->addWidget(CancelSpeedButton);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{IntroLabel, TypeLabel, ProblemComboBox, MessageLabel})
        layout->addWidget(widget);
    // The stretch of 1 gives the message box the spare height of the fixed window; the other rows
    // keep their natural height.
    layout->addWidget(MessageMemo, 1);
    layout->addWidget(AttachLabel);
    layout->addLayout(attach);
    layout->addWidget(IncludePOCheckBox);
    layout->addWidget(IncludeWICheckBox);
    layout->addLayout(buttons);
}

// One problem type a line; no file leaves the list empty.
void TReportForm::LoadProblemTypes()
{
    // The name is added straight to the folder, so the folder must end with a separator. Without
    // the file the combo box has no current text, and Subject ends after its dash.
    QFile file(MainWindowServices()->ProgramFolder() + QStringLiteral("bugtype.cfg"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    ProblemComboBox->addItems(TextLines(QString::fromUtf8(file.readAll())));
    ProblemComboBox->setCurrentIndex(ProblemComboBox->count() > 0 ? 0 : -1);
}

void TReportForm::ProblemComboBoxChange(int index)
{
    // The search in the text keeps the request from being added twice when the user switches
    // between types. If the user has deleted the mark, choosing the type again adds the request
    // anew.
    if (index != kUrlRequestIndex || MessageMemo->toPlainText().contains(QString::fromUtf8(UrlRequestMark)))
        return;
    // Each call adds a paragraph, so two empty lines separate the request from what is already
    // typed.
    MessageMemo->appendPlainText(QString());
    MessageMemo->appendPlainText(QString());
    MessageMemo->appendPlainText(QString::fromUtf8(UrlRequest));
}

void TReportForm::OpenLogSpeedButtonClick()
{
    OpenLogDialog->setDirectory(MainWindowServices()->DataFolder() + QStringLiteral("logs/"));
    // exec() runs its own event loop, in which this form can be destroyed together with the file
    // dialog it owns. The guard is therefore tested before the dialog is touched again.
    const QPointer<TReportForm> self(this);
    if (OpenLogDialog->exec() != QDialog::Accepted || !self || OpenLogDialog->selectedFiles().isEmpty())
        return;
    AttachFileNameEdit->setText(OpenLogDialog->selectedFiles().first());
}

void TReportForm::HelpSpeedButtonClick()
{
    if (ShowHelpTopic)
        ShowHelpTopic(QStringLiteral("::/bugreport.htm"));
}

void TReportForm::keyPressEvent(QKeyEvent* event)
{
    // Only a plain F1 is taken. Other keys go on to QDialog, which among other things closes the
    // window on Escape.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier)
        HelpSpeedButtonClick();
    else
        QDialog::keyPressEvent(event);
}

QString TReportForm::Subject() const
{
    return QString::fromLatin1(Title) + QStringLiteral(" - ") + ProblemComboBox->currentText();
}

QStringList TReportForm::SettingsLines() const
{
    // Without options the whole block is left out, headings included, and the report is still
    // made.
    const TProgrammOptions* options = ProgrammOptions();
    if (!options)
        return {};
    const QString title = QString::fromLatin1(Title);
    return {QString(),
            QStringLiteral("---------Настройки ") + title + QStringLiteral("----------"),
            QStringLiteral("ConnectionType: ") + QString::number(options->ConnectionType),
            QStringLiteral("К-во секций: ") + QString::number(options->MaxNumberSections),
            QStringLiteral("К-во одновременных закачек: ") +
                QString::number(options->MaxNumberSimultaneouslyDownloads),
            QStringLiteral("Минимальный размер секции: ") + QString::number(options->MinSectionSize),
            QStringLiteral("Используется прокси: ") + QString::number(options->UseHTTPProxy ? 1 : 0),
            QStringLiteral("---------Конец настроек ") + title + QStringLiteral("----------")};
}

// An empty path, a folder or a file that cannot be opened gives no lines, so the report goes out
// without a log and without an error. A log that opens but is empty still gets both headings. The
// content is read as UTF-8.
QStringList TReportForm::LogFileLines() const
{
    const QString path = AttachFileNameEdit->text();
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return QStringList{QString(),
                       QStringLiteral("-----------------------Лог файл закачки --------------------------"),
                       QString()} +
           TextLines(QString::fromUtf8(file.readAll())) +
           QStringList{
               QString(),
               QStringLiteral("-----------------------КОНЕЦ лог файла закачки --------------------------")};
}

QStringList TReportForm::BodyLines() const
{
    // The typed message comes first, then the program version, and after it the optional blocks.
    // Each block starts with its own empty line, so leaving one out leaves no double gap.
    QStringList lines = TextLines(MessageMemo->toPlainText());
    lines << QString() << QStringLiteral("Версия ") + Title + ' ' + Version;
    if (IncludePOCheckBox->isChecked())
        lines += SettingsLines();
    if (IncludeWICheckBox->isChecked())
        lines << QString() << QStringLiteral("Версия Windows: ") + SystemVersion();
    return lines + LogFileLines();
}

// "&" would start another field of the link, so it becomes a word; "%" and "#" are encoded so that the
// text arrives as written (a "%41" stays as typed, a "#" does not cut off the rest as a fragment).
QString TReportForm::MailtoLink() const
{
    // The replacement is done on the body alone, before the link is put together, so the "&" in
    // front of "body=" survives. A typed "a & b" arrives as "a AND b".
    const QString body = JoinLines(BodyLines()).replace('&', QLatin1String("AND"));
    QString link = QStringLiteral("mailto:") + Title + QStringLiteral(" developers <") + SupportAddress +
                   QStringLiteral(">?subject=") + Subject() + QStringLiteral("&body=") + body;
    // The percent sign has to be replaced first: later steps insert new ones, and encoding those
    // again would turn "%20" into "%2520". For example "50% #1" becomes "50%25%20%231". The steps
    // run over the whole link, so the spaces around the recipient's name are encoded too.
    return link.replace('%', QLatin1String("%25"))
        .replace('#', QLatin1String("%23"))
        .replace(QLatin1String("\r\n"), QLatin1String("%0D%0A"))
        .replace(' ', QLatin1String("%20"));
}

// The letter is stored in the code page it declares; its letters need eight bits.
QString TReportForm::EmlText() const
{
    // The empty string at the end of the list becomes the blank line that divides headers from
    // body. The charset named here must match the encoder in OpenEmlFile. X-Unsent makes mail
    // programs that know it open the file as a draft to be sent.
    const QStringList headers = {QStringLiteral("To: \"") + Title + QStringLiteral(" developers\" <") +
                                     SupportAddress + '>',
                                 QStringLiteral("Subject: ") + Subject(),
                                 QStringLiteral("MIME-Version: 1.0"),
                                 QStringLiteral("Content-Type: text/plain; Charset=windows-1251"),
                                 QStringLiteral("Content-Transfer-Encoding: 8bit"),
                                 QStringLiteral("X-Priority: 3"),
                                 QStringLiteral("X-MSMail-Priority: Normal"),
                                 QStringLiteral("X-Unsent: 1"),
                                 QStringLiteral("X-MimeOLE: Produced By Microsoft MimeOLE V6.00.2600.0000"),
                                 QString()};
    return JoinLines(headers + BodyLines());
}

// A failure says why and leaves the window open with its contents, so that nothing typed is lost.
void TReportForm::OkSpeedButtonClick()
{
    const QString link = MailtoLink();
    // The encoded length counts, in which a space takes three characters and a line break six. A
    // link of exactly 4095 characters is still opened, one of 4096 goes to the file.
    const QString error = link.size() <= kMaxLinkLength ? OpenLink(link) : OpenEmlFile();
    if (error.isEmpty()) {
        accept();
        return;
    }
    MainWindowServices()->ShowMessageDialog({.Kind = mkError, .Title = windowTitle(), .Text = error});
}

// Takes the mailto link as well as the path of the .eml file. An empty answer means the shell call
// succeeded, not that a letter was sent.
QString TReportForm::OpenLink(const QString& link) const
{
    return ShellOpenDocument(link) ? QString() : QStringLiteral("Не удалось открыть почтовую программу.");
}

QString TReportForm::OpenEmlFile() const
{
    const QString path = MainWindowServices()->TempFolder() + QStringLiteral("bugreport.eml");
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an earlier bugreport.eml as it was. The name is the same for each report, and a new
    // one replaces the last.
    QSaveFile file(path);
    QStringEncoder encoder("windows-1251");
    // The steps stop at the first failure, whose reason goes into the answer. The commit has to
    // succeed before the path is opened, as until then the new letter is not under that name.
    if (!file.open(QIODevice::WriteOnly) || file.write(encoder.encode(EmlText())) < 0 || !file.commit())
        return QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + file.errorString();
    return OpenLink(path);
}
