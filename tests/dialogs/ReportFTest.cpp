// The problem report: its problem list, the "mailto:" link handed to the desktop and, for a long message,
// the ".eml" file's bytes; nothing is really opened.
#include "OptionsPageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QToolButton>

#include "dialogs/download/ReportF.h"
#include "platform/RecordingShellLauncher.h"

namespace {

// The text the message field starts with, using the line ends of the finished letter; the field
// itself answers plain "\n".
const QString Intro = "Здравствуйте, уважаемые разработчики программы Kelvane!\r\n\r\n"
                      "У меня возникла следующая проблема:\r\n";

// Fixture for the report form. The recording launcher collects the URLs that would be opened, so a
// test reads the outcome from Shell->Opened. The options get fixed values to make the settings
// block of the report predictable.
class ReportFTest : public OptionsPageFixture {
protected:
    void SetUp() override
    {
        OptionsPageFixture::SetUp();
        // Settings() below spells out these same values as text, so change both together.
        Options->ConnectionType = 3;
        Options->MaxNumberSections = 5;
        Options->MaxNumberSimultaneouslyDownloads = 2;
        Options->MinSectionSize = 50000;
        Options->UseHTTPProxy = true;
        // After the fixture's service scope, which installs a launcher of its own.
        Shell = std::make_unique<TRecordingShellLauncher>();
    }
    void TearDown() override
    {
        // Taken down in reverse order: this launcher goes before the fixture's own service scope
        // does.
        Shell.reset();
        OptionsPageFixture::TearDown();
    }
    static QString Settings()
    {
        return "\r\n---------Настройки Kelvane----------\r\nConnectionType: 3\r\nК-во секций: 5\r\n"
               "К-во одновременных закачек: 2\r\nМинимальный размер секции: 50000\r\n"
               "Используется прокси: 1\r\n---------Конец настроек Kelvane----------\r\n";
    }
    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        // The file is closed when the function returns, so the bytes are on disk before the form
        // reads them.
        QFile file(Root + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static void Show(TReportForm& form)
    {
        form.show();
        // Handles the pending show and layout events, so that the checks see the window as
        // displayed.
        QApplication::processEvents();
    }
    std::unique_ptr<TRecordingShellLauncher> Shell;
};

TEST_F(ReportFTest, TheSecondProblemTypeAsksForTheURLOnce)
{
    // Written before the form exists, since the form fills its problem list from this file; its
    // three lines become three choices.
    WriteFile("bugtype.cfg", "Не скачивает\nОшибка закачки\nДругое\n");
    TReportForm form;
    Show(form);
    EXPECT_EQ(form.ProblemComboBox->count(), 3);
    EXPECT_EQ(form.ProblemComboBox->currentText(), "Не скачивает");
    // Chooses the second type, leaves it and comes back: the request for the URL must not be
    // appended a second time.
    for (int index : {1, 2, 1})
        form.ProblemComboBox->setCurrentIndex(index);
    const QString text = form.MessageMemo->toPlainText();
    EXPECT_EQ(text.count("Внимание! "), 1);
    EXPECT_TRUE(
        text.endsWith("проблема:\n\n\nВнимание! Для успешного решения разработчиками возникшей проблемы "
                      "укажите URL скачиваемого файла с которым произошла ошибка: "))
        << text.toStdString();
    EXPECT_EQ(form.size(), QSize(449, 470));
    for (const char* name : {"IntroLabel", "TypeLabel", "MessageLabel", "AttachLabel", "OpenLogSpeedButton",
                             "IncludePOCheckBox", "IncludeWICheckBox", "OkSpeedButton", "CancelSpeedButton",
                             "HelpSpeedButton", "AttachFileNameEdit", "OpenLogDialog"})
        EXPECT_NE(form.findChild<QObject*>(name), nullptr) << name;
    form.grab().save(ScreenshotPath("ReportForm"));

    QStringList topics;
    // Replaces the help window, so that the requested topic can be compared.
    form.ShowHelpTopic = [&](const QString& topic) { topics << topic; };
    form.HelpSpeedButton->click();
    form.CancelSpeedButton->click();
    EXPECT_EQ(topics, QStringList{"::/bugreport.htm"});
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(Shell->Opened.isEmpty());
}

// No problem list: the subject ends with " - ". A missing log is left out. The text arrives exactly as
// typed: "&" as a word, "%" and "#" encoded so that they survive the link.
TEST_F(ReportFTest, AShortMessageGoesAsAMailtoLink)
{
    TReportForm form;
    Show(form);
    EXPECT_EQ(form.ProblemComboBox->count(), 0);
    // Each special character would damage the link if left raw: "&" starts a new field, "#" a
    // fragment, and "%41" would be decoded to "A".
    form.MessageMemo->setPlainText("a & b\n100%41 #2");
    form.AttachFileNameEdit->setText(Root + "missing.log");
    form.IncludeWICheckBox->setChecked(false);
    form.OkSpeedButton->click();

    ASSERT_EQ(Shell->Opened.size(), 1);
    const QUrl url = Shell->Opened.first();
    EXPECT_EQ(url.scheme(), "mailto");
    // The percent sign becomes %25, so "100%41" travels as "100%2541" and a single decoding
    // restores it. The line break turns into %0D%0A.
    EXPECT_TRUE(url.toEncoded().contains("&body=a%20AND%20b%0D%0A100%2541%20%232%0D%0A"))
        << url.toEncoded().data();
    EXPECT_EQ(QUrl::fromPercentEncoding(url.toEncoded()),
              "mailto:Kelvane developers <support@kelvane.example>?subject=Kelvane - &body=a AND b\r\n"
              "100%41 #2\r\n\r\nВерсия Kelvane 5.7.6.1233\r\n" +
                  Settings());
    EXPECT_FALSE(form.isVisible());

    // Emptied so that the count below covers the second report alone.
    Shell->Opened.clear();
    form.IncludePOCheckBox->setChecked(false);
    form.IncludeWICheckBox->setChecked(true);
    // Sending hid the window, but the form object still exists and its buttons can be clicked
    // again.
    form.OkSpeedButton->click();
    ASSERT_EQ(Shell->Opened.size(), 1);
    EXPECT_TRUE(QUrl::fromPercentEncoding(Shell->Opened.first().toEncoded())
                    .endsWith("Версия Kelvane 5.7.6.1233\r\n\r\nВерсия Windows: " +
                              QSysInfo::prettyProductName() + " " + QSysInfo::kernelVersion() + "\r\n"));
}

// The long letter is stored unencoded, "&" untouched, in the code page its header names.
TEST_F(ReportFTest, ALongMessageGoesAsAnEmlFileInTheTempFolder)
{
    WriteFile("bugtype.cfg", "Ошибка закачки\n");
    // The log is UTF-8 on disk while the letter is windows-1251, so the form has to convert it;
    // the Cyrillic letters would expose a plain copy of the bytes.
    const QByteArray logLine = QString("Соединение & ответ 200 OK").toUtf8();
    QByteArray log;
    // A line has 25 characters and a two-byte line end, so 200 of them add 5400 characters, enough
    // to send the report by file instead of by link.
    for (int i = 0; i < 200; ++i)
        log += logLine + "\r\n";
    WriteFile("d.log", log);
    TReportForm form;
    Show(form);
    form.AttachFileNameEdit->setText(Root + "d.log");
    form.IncludeWICheckBox->setChecked(false);
    form.OkSpeedButton->click();

    ASSERT_EQ(Shell->Opened.size(), 1);
    EXPECT_EQ(Shell->Opened.first(), QUrl::fromLocalFile(Root + "bugreport.eml"));
    QString expected = "To: \"Kelvane developers\" <support@kelvane.example>\r\n"
                       "Subject: Kelvane - Ошибка закачки\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: text/plain; Charset=windows-1251\r\nContent-Transfer-Encoding: 8bit\r\n"
                       "X-Priority: 3\r\nX-MSMail-Priority: Normal\r\nX-Unsent: 1\r\n"
                       "X-MimeOLE: Produced By Microsoft MimeOLE V6.00.2600.0000\r\n\r\n" +
                       Intro + "\r\nВерсия Kelvane 5.7.6.1233\r\n" + Settings() +
                       "\r\n-----------------------Лог файл закачки --------------------------\r\n\r\n" +
                       QString::fromUtf8(log) +
                       "\r\n-----------------------КОНЕЦ лог файла закачки --------------------------\r\n";
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(expected);
    // A character missing from the code page would falsify the expected bytes, so the test stops
    // here before comparing them.
    ASSERT_FALSE(encoder.hasError());
    EXPECT_EQ(TestEnv::ReadFile(Root + "bugreport.eml"), bytes);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ReportFTest, AnUnwritableTempFolderSaysSoAndKeepsTheWindowOpen)
{
    // This folder is not created, so the letter cannot be written into it.
    Fake.Temp = Root + "gone/";
    TReportForm form;
    Show(form);
    // The length forces the file route; a short message would go out as a link and not touch the
    // temp folder.
    form.MessageMemo->appendPlainText(QString(5000, 'x'));
    form.OkSpeedButton->click();
    EXPECT_TRUE(Shell->Opened.isEmpty());
    ASSERT_EQ(Fake.Messages.size(), 1);
    EXPECT_TRUE(Fake.Messages.first().Text.contains(Root + "gone/bugreport.eml"));
    EXPECT_TRUE(form.isVisible());
    // After the failure the typed text must still be there, so that the user does not lose the
    // report.
    EXPECT_TRUE(form.MessageMemo->toPlainText().endsWith("xxx"));
}

} // namespace
