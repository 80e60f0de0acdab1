/*
 * Builds the modal about window in code and shows it. The constructor makes the labels, the
 * read-only credits and the OK button; the two address labels are plain labels whose clicks are
 * caught by an event filter and passed to callbacks. ShowAboutWindow sets those callbacks before
 * it runs the window, so the window itself knows nothing of browsers or mail programs.
 */
#include "dialogs/settings/AboutF.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Language.h"
#include "core/MakerSite.h"
#include "core/Reg3rk.h"
#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/ProgramPicture.h"

using namespace OptionsControls;

namespace {

const char* const Version = "5.7.6.1233";
const char* const HomePage = Maker::Site;
const char* const Email = Maker::SupportMail;
// One element per line of the credits box; the constructor joins them with line breaks.
const char* const Credits[] = {"Developers:", "The Kelvane team", "", "Our thanks to:",
                               "Everyone who reported a fault or translated the program"};

// The hand cursor is all that makes the label look like a link. It emits no link signal, so the
// caller has to install the event filter.
QLabel* LinkLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = Named(new QLabel(QLatin1String(text), parent), name);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    LogoImage = Named(new QLabel(this), "LogoImage");
    LogoImage->setPixmap(ProgramPicture(QSize(344, 72)));
    TitleLabel = Named(new QLabel(PortableMode ? "Kelvane Portable" : "Kelvane", this), "TitleLabel");
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    VerLabel = Named(new QLabel(QStringLiteral("ver. ") + QLatin1String(Version), this), "VerLabel");
    HomePageLabel = LinkLabel(this, "HomePageLabel", HomePage);
    EmailLabel = LinkLabel(this, "EmailLabel", Email);
    AuthorsMemo = Named(new QPlainTextEdit(this), "AuthorsMemo");
    AuthorsMemo->setReadOnly(true);
    AuthorsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QStringList credits;
    for (const char* line : Credits)
        credits << QLatin1String(line);
    AuthorsMemo->setPlainText(credits.join('\n'));
    CopyrightLabel = Named(new QLabel(QStringLiteral("Copyright \u00a9 The Kelvane team"), this), "CopyrightLabel");
    OkBitBtn = Named(new QPushButton(InterfaceText(lsGeneralMessages, 13011), this), "OkBitBtn");
    OkBitBtn->setDefault(true);
    // The filter is put on these two labels alone, and eventFilter relies on that.
    for (QLabel* label : {HomePageLabel, EmailLabel})
        label->installEventFilter(this);
    connect(OkBitBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    // The order of this list is the order from top to bottom.
    for (QWidget* widget : std::initializer_list<QWidget*>{LogoImage, TitleLabel, VerLabel, HomePageLabel, EmailLabel})
        layout->addWidget(widget);
    layout->addSpacing(8);
    layout->addWidget(AuthorsMemo, 1);
    layout->addSpacing(8);
    layout->addWidget(CopyrightLabel);
    layout->addWidget(OkBitBtn, 0, Qt::AlignRight);
    resize(360, 302);
}

// Runs the callback on the release of any mouse button. Whatever is not the home-page label counts
// as the e-mail label, so a third watched widget needs a branch of its own. It returns false
// throughout, so the label still gets its events.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const std::function<void()>& action = watched == HomePageLabel ? HomePageAction : EmailAction;
    if (action)
        action();
    return false;
}

// Returns when the window is closed. The callbacks run during exec and go with the window, so what
// they capture has to live just until this call returns.
void ShowAboutWindow(QWidget* owner, std::function<void()> homePage, std::function<void()> email)
{
    TAboutForm window(owner);
    window.HomePageAction = std::move(homePage);
    window.EmailAction = std::move(email);
    window.exec();
}
