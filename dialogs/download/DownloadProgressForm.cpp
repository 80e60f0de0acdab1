/*
 * Shows the live state of one download in a window of its own and passes the user's actions back
 * to the download's record. UpdateAll copies the record's values into members and refreshes the
 * window, while the smaller setters change single parts; ShowProgress and PaintSections draw from
 * those members. Actions go the other way and look the record up through Record first, because the
 * window can outlive it. Clicks on labels and pictures, as well as focus and special keys of the
 * text boxes, are handled in eventFilter. An edited description is stored when its box loses the
 * focus or the window closes.
 */
#include "dialogs/download/DownloadProgressForm.h"

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/LogList.h"
#include "core/MakerSite.h"
#include "core/ProgrammOptions.h"
#include "core/SizeFormat.h"
#include "dialogs/download/DownloadWindowTexts.h"
#include "dialogs/download/ProgressWindowHost.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/LinkParameters.h"
#include "engine/sections/DownloadFile.h"
#include "platform/Shell.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

using DownloadWindowTexts::FormatDuration;

namespace {

constexpr int kWidth = 468;
constexpr int kBannerHeight = 60;
constexpr int kFormHeight = 279 - kBannerHeight;
constexpr int kTagStart = 5;
constexpr int kTagPause = 6;

// Both 0 and UnknownEnd count as an unknown size; ShowProgress then gives no percentage and no
// total.
bool SizeKnown(qint64 size)
{
    return size != 0 && size != UnknownEnd;
}

QLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// The window has no parent widget. Besides the record's address, its ID and list are kept, so that
// Record can later tell whether that address is still good. The controls must exist before the
// texts and the skin are applied to them.
TDownloadProgressForm::TDownloadProgressForm(TDownloadFileData& record, IProgressWindowHost* host)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      Host(host), DownloadID(record.ID), List(record.List), Download(&record)
{
    setObjectName("DownloadProgressForm");
    BuildControls();
    PlaceControls();
    ApplyLanguageTexts();
    ApplySkin();
    FollowLanguage(this, &TDownloadProgressForm::ApplyLanguageTexts);
}

TDownloadProgressForm::~TDownloadProgressForm() = default;

void TDownloadProgressForm::BuildControls()
{
    bnrPanel = new QWidget(this);
    bnrPanel->setObjectName("bnrPanel");
    BannerImage = MakeLabel(bnrPanel, "BannerImage");
    BannerImage->setCursor(Qt::PointingHandCursor);
    // Without tracking, a label gets mouse moves only while a button is held; eventFilter needs
    // the plain moves to set BannerRotationArmed.
    BannerImage->setMouseTracking(true);
    BannerImage->installEventFilter(this);
    // The strip shows once a banner was chosen for the download.
    bnrPanel->hide();
    FormPanel = new QWidget(this);
    FormPanel->setObjectName("FormPanel");
    FormPanel->installEventFilter(this);
    SIPaintBox = new TSectionBar(FormPanel);
    IndicatorLabel = MakeLabel(FormPanel, "IndicatorLabel");
    IndicatorLabel->hide();
    StatusLabel = MakeLabel(FormPanel, "StatusLabel");
    _ResumeLabel = MakeLabel(FormPanel, "_ResumeLabel");
    ResumeLabel = MakeLabel(FormPanel, "ResumeLabel");
    ResumePaintBox = MakeLabel(FormPanel, "ResumePaintBox");
    _DownloadedLabel = MakeLabel(FormPanel, "_DownloadedLabel");
    DownloadedLabel = MakeLabel(FormPanel, "DownloadedLabel");
    _SpeedLabel = MakeLabel(FormPanel, "_SpeedLabel");
    SpeedLabel = MakeLabel(FormPanel, "SpeedLabel");
    _TimeLeftLabel = MakeLabel(FormPanel, "_TimeLeftLabel");
    TimeLeftLabel = MakeLabel(FormPanel, "TimeLeftLabel");
    _DownloadTimeLabel = MakeLabel(FormPanel, "_DownloadTimeLabel");
    DownloadTimeLabel = MakeLabel(FormPanel, "DownloadTimeLabel");
    _UrlLabel = MakeLabel(FormPanel, "_UrlLabel");
    UrlLabel = new QLineEdit(FormPanel);
    UrlLabel->setObjectName("UrlLabel");
    UrlLabel->setReadOnly(true);
    UrlLabel->setFrame(false);
    UrlLabel->installEventFilter(this);
    URLImage = MakeLabel(FormPanel, "URLImage");
    // A QLabel has no clicked signal, so labels and pictures that act like links get an event
    // filter, and eventFilter waits for the button release.
    AdvImage = MakeLabel(FormPanel, "AdvImage");
    AdvImage->setCursor(Qt::PointingHandCursor);
    AdvImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    AdvImage->installEventFilter(this);
    AdvImage->hide();
    CommentMemo = new QPlainTextEdit(FormPanel);
    CommentMemo->setObjectName("CommentMemo");
    CommentMemo->installEventFilter(this);
    AdditionalLabel = MakeLabel(FormPanel, "AdditionalLabel");
    AdditionalLabel->setCursor(Qt::PointingHandCursor);
    AdditionalLabel->installEventFilter(this);
    AdditionalImage = MakeLabel(FormPanel, "AdditionalImage");
    AdditionalImage->setCursor(Qt::PointingHandCursor);
    AdditionalImage->installEventFilter(this);
    SIPaintBox->installEventFilter(this);
    PauseResumeButton = new QPushButton(FormPanel);
    PauseResumeButton->setObjectName("PauseResumeButton");
    PropertiesSpeedButton = new QPushButton(FormPanel);
    PropertiesSpeedButton->setObjectName("PropertiesSpeedButton");
    PlaySpeedButton = new QPushButton(FormPanel);
    PlaySpeedButton->setObjectName("PlaySpeedButton");
    PlaySpeedButton->hide();
    OpinionLabel = MakeLabel(FormPanel, "OpinionLabel");
    OpinionLabel->setCursor(Qt::PointingHandCursor);
    OpinionLabel->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
    OpinionLabel->installEventFilter(this);
    OpinionLabel->hide();
    OpinionImage = MakeLabel(FormPanel, "OpinionImage");
    OpinionImage->setCursor(Qt::PointingHandCursor);
    OpinionImage->installEventFilter(this);
    OpinionImage->hide();

    AdditionalPopupMenu = new QMenu(this);
    AdditionalPopupMenu->setObjectName("AdditionalPopupMenu");
    CopyURLMenuItem = AdditionalPopupMenu->addAction(QString(), this, [this] { CopyToClipboard(false); });
    CopyURLMenuItem->setObjectName("CopyURLMenuItem");
    CopyURLDescriptionMenuItem =
        AdditionalPopupMenu->addAction(QString(), this, [this] { CopyToClipboard(true); });
    CopyURLDescriptionMenuItem->setObjectName("CopyURLDescriptionMenuItem");
    AdditionalPopupMenu->addSeparator();
    // The record's field decides, not the item's own check mark: the field is flipped between 0
    // and 1, and the mark is set from it again each time the menu opens.
    SheduleMenuItem = AdditionalPopupMenu->addAction(QString(), this, [this] {
        if (TDownloadFileData* record = Record())
            record->Sheduled = record->Sheduled ? 0 : 1;
    });
    SheduleMenuItem->setObjectName("SheduleMenuItem");
    SheduleMenuItem->setCheckable(true);
    BuildHostItems();
    connect(AdditionalPopupMenu, &QMenu::aboutToShow, this, &TDownloadProgressForm::AdditionalPopupMenuPopup);
    connect(PauseResumeButton, &QPushButton::clicked, this, &TDownloadProgressForm::PauseResumeButtonClick);
    connect(PropertiesSpeedButton, &QPushButton::clicked, this,
            &TDownloadProgressForm::PropertiesSpeedButtonClick);
}

void TDownloadProgressForm::PlaceControls()
{
    setFixedSize(kWidth, kFormHeight);
    FormPanel->setGeometry(0, 0, kWidth, kFormHeight);
    URLImage->setGeometry(10, 8, 16, 16);
    _UrlLabel->setGeometry(30, 8, 60, 17);
    UrlLabel->setGeometry(92, 8, kWidth - 92 - 10, 17);
    SIPaintBox->setGeometry(10, 30, kWidth - 20, 18);
    StatusLabel->setGeometry(10, 54, kWidth - 20, 17);
    const int captionLeft = 10, valueLeft = 120;
    // The five rows start at y = 76, 95, 114, 133 and 152, and y is 171 after the loop.
    int y = 76;
    for (auto [caption, value] : {std::pair{_DownloadedLabel, DownloadedLabel},
                                  {_SpeedLabel, SpeedLabel},
                                  {_TimeLeftLabel, TimeLeftLabel},
                                  {_DownloadTimeLabel, DownloadTimeLabel},
                                  {_ResumeLabel, ResumeLabel}}) {
        caption->setGeometry(captionLeft, y, valueLeft - captionLeft, 17);
        value->setGeometry(valueLeft, y, 200, 17);
        y += 19;
    }
    // Going back one step gives 152, the row of the resume text, so the picture stands right of
    // that text at x = 320.
    ResumePaintBox->setGeometry(valueLeft + 200, y - 19, 16, 16);
    CommentMemo->setGeometry(10, 172, kWidth - 120, 40);
    AdditionalImage->setGeometry(kWidth - 100, 172, 16, 16);
    AdditionalLabel->setGeometry(kWidth - 80, 172, 70, 17);
    OpinionImage->setGeometry(kWidth - 100, 193, 16, 16);
    OpinionLabel->setGeometry(kWidth - 80, 193, 70, 17);
    AdvImage->setGeometry(kWidth - 26, kFormHeight - 22, 16, 16);
    int x = kWidth - 3 * 96;
    for (QPushButton* button : {PauseResumeButton, PropertiesSpeedButton, PlaySpeedButton}) {
        button->setGeometry(x, 76, 90, 30);
        x += 96;
    }
    // The buttons form a column at x = 368; steps of 34 with a height of 30 leave 4 pixels between
    // them.
    PauseResumeButton->move(kWidth - 100, 76);
    PropertiesSpeedButton->move(kWidth - 100, 110);
    PlaySpeedButton->move(kWidth - 100, 144);
}

// Gives the record only while it is still the one this window was opened for. The list is searched
// by ID and the result compared with the stored address, which is not dereferenced here, so a
// removed record, or another object under the same ID, gives null. Without a list the stored
// address is returned unchecked. Callers must test for null on each use and not keep the result.
TDownloadFileData* TDownloadProgressForm::Record() const
{
    if (!List)
        return Download;
    TDownloadFileData* found = List->FindByID(DownloadID);
    return found == Download ? found : nullptr;
}

void TDownloadProgressForm::Show()
{
    show();
    raise();
    ChooseBanner();
    // Starting on the button keeps the first keystrokes out of the description box.
    PauseResumeButton->setFocus();
}

void TDownloadProgressForm::ApplyLanguageTexts()
{
    IndicatorLabel->setText(InterfaceText(lsDownloadProgressForm, 17010));
    _UrlLabel->setText(InterfaceText(lsDownloadProgressForm, 17011));
    StatusLabel->setToolTip(InterfaceText(lsDownloadProgressForm, 17012));
    _ResumeLabel->setText(InterfaceText(lsDownloadProgressForm, 17013));
    _DownloadedLabel->setText(InterfaceText(lsDownloadProgressForm, 17016));
    _SpeedLabel->setText(InterfaceText(lsDownloadProgressForm, 17017));
    _TimeLeftLabel->setText(InterfaceText(lsDownloadProgressForm, 17018));
    _DownloadTimeLabel->setText(InterfaceText(lsDownloadProgressForm, 17020));
    PropertiesSpeedButton->setText(InterfaceText(lsMainForm, 12071));
    PropertiesSpeedButton->setToolTip(InterfaceText(lsDownloadProgressForm, 17023));
    AdditionalLabel->setText(InterfaceText(lsGeneralMessages, 13086) + " ");
    CopyURLMenuItem->setText(InterfaceText(lsMainMenu, 11025));
    CopyURLDescriptionMenuItem->setText(InterfaceText(lsMainMenu, 11223));
    SheduleMenuItem->setText(InterfaceText(lsMainMenu, 11024));
    SIPaintBox->setToolTip(InterfaceText(lsDownloadProgressForm, 17025));
    ApplyHostItemTexts();
    // The pause button keeps its meaning: the caption of the same kind in the new language.
    SetStateText(State, QString());
    SetResumeSupport(ResumeMode);
}

// Takes over the record's values in a fixed order: the numbers come before SetTitleText, which
// already draws them through ShowProgress, and the resume mode comes before SetStateText, which
// uses it to choose the button's caption.
void TDownloadProgressForm::UpdateAll(const TDownloadFileData& record)
{
    TUpdateScope scope(this);
    // Sections change only when the engine is a TDownloadFile. With no engine, or one of another
    // kind, the sections taken earlier remain on the bar.
    if (const auto* engine = dynamic_cast<const TDownloadFile*>(record.Engine.get()))
        Sections = engine->Table.Entries;
    Size = record.Size;
    Downloaded = record.DownloadedSize;
    Speed = record.Speed;
    TimeLeft = record.TimeLeft;
    DownloadSeconds = record.DownloadTime;
    auto& mutableRecord = const_cast<TDownloadFileData&>(record);
    SetTitleText(mutableRecord.GetDisplayName());
    SetURL(record.GetCurrentURL());
    SetTargetPath(record.TargetPath);
    // A description being edited is not overwritten by a refresh; the typed text wins and is
    // stored when the box loses the focus.
    if (!CommentMemo->hasFocus())
        SetComment(record.Comment);
    ResumeMode = record.ResumeMode;
    SetResumeSupport(record.ResumeMode);
    State = record.State;
    // While it downloads the record pushes the worker's own step; otherwise the state's name stands.
    const bool keepStep = record.State == dsDownloading && !StatusLabel->text().isEmpty();
    SetStateText(record.State, keepStep ? QString() : StateName(record.State));
    ShowProgress();
    PaintSections(true);
}

void TDownloadProgressForm::SetTitleText(const QString& text)
{
    TitleText = text;
    ShowProgress();
}

void TDownloadProgressForm::SetURL(const QString& text)
{
    UrlLabel->setText(text);
    // Setting the text leaves the cursor at the end, which would scroll a long address to its
    // tail; position 0 shows its beginning.
    UrlLabel->setCursorPosition(0);
    UrlLabel->setToolTip(text);
}

void TDownloadProgressForm::SetTargetPath(const QString& path)
{
    // The target path is put above the bar's usual hint, separated by a blank line.
    SIPaintBox->setToolTip(InterfaceText(lsDownloadProgressForm, 17014) + " " + path + "\n\n" +
                           InterfaceText(lsDownloadProgressForm, 17025));
}

// Sets the state and makes the pause button fit it. The text may be null, which leaves the status
// line alone, whereas an empty but non-null text clears it.
void TDownloadProgressForm::SetStateText(TDownloadState state, const QString& text)
{
    TUpdateScope scope(this);
    State = state;
    if (!text.isNull())
        StatusLabel->setText(text);
    // PauseResumeButtonClick disables the button, and this enables it again. It comes before
    // SetPauseTag, because a disabled button cannot take the focus there.
    PauseResumeButton->setEnabled(true);
    if (state == dsPaused || state == dsError) {
        // Texts 11099 and 11199 need bytes already on hand and a resume mode other than 1. Paused
        // with 500 bytes and mode 2 gets them; with 0 bytes, or with mode 1, the button gets 11021
        // and 11121.
        if (Downloaded > 0 && ResumeMode != 1)
            SetPauseTag(kTagStart, InterfaceText(lsMainMenu, 11099), InterfaceText(lsMainMenu, 11199));
        else
            SetPauseTag(kTagStart, InterfaceText(lsMainMenu, 11021), InterfaceText(lsMainMenu, 11121));
    } else if (state == dsDownloading || state == dsWaiting) {
        SetPauseTag(kTagPause, InterfaceText(lsMainMenu, 11022), InterfaceText(lsMainMenu, 11122));
    } else {
        // In the remaining states there is nothing to start or pause: the tag is 0, the button is
        // disabled and its last caption stays.
        PauseTag = 0;
        PauseResumeButton->setEnabled(false);
    }
    UpdateOpinionLink();
}

void TDownloadProgressForm::SetPauseTag(int tag, const QString& caption, const QString& hint)
{
    PauseTag = tag;
    PauseResumeButton->setText(caption);
    PauseResumeButton->setToolTip(hint);
    // A button that was disabled while focused loses the focus. It gets it back only if this
    // window is active and no other widget has the focus, so typing elsewhere is not interrupted.
    if (isActiveWindow() && !QApplication::focusWidget())
        PauseResumeButton->setFocus();
}

void TDownloadProgressForm::SetResumeSupport(quint8 mode)
{
    ResumeMode = mode;
    static const char* const colours[] = {"black", "red", "green"};
    // A mode above 2 is shown like mode 0, which keeps the colour lookup inside its three entries.
    // ResumeMode itself keeps the value as given.
    const int index = mode <= 2 ? mode : 0;
    ResumeLabel->setText(ResumeModeName(quint8(index)));
    ResumeLabel->setStyleSheet(QStringLiteral("color: %1").arg(colours[index]));
    // Refused resuming shows the skin's second picture, supported resuming its first.
    const int picture = index == 1 ? 1 : index == 2 ? 0 : -1;
    // An empty pixmap clears the old picture when the mode has none or the skin supplied too few.
    ResumePaintBox->setPixmap(
        picture >= 0 && picture < ResumePictures.size() ? ResumePictures[picture].pixmap(16, 16) : QPixmap());
}

void TDownloadProgressForm::SetDownloadTime(int seconds)
{
    // The value is also kept in the member, so that a later ShowProgress writes the same time
    // again.
    DownloadSeconds = seconds;
    DownloadTimeLabel->setText(FormatDuration(seconds));
}

void TDownloadProgressForm::SetComment(const QString& text)
{
    // Remembers what was put into the box. StoreComment compares with it, so a text that came from
    // the record is not written back as an edit.
    ShownComment = text;
    CommentMemo->setPlainText(text);
    CommentMemo->setStyleSheet("QPlainTextEdit { color: gray; }");
    CommentMemo->setToolTip(text.isEmpty() ? InterfaceText(lsDownloadProgressForm, 17026) : text);
}

void TDownloadProgressForm::ShowProgress()
{
    const QString bytes = InterfaceText(lsGeneralMessages, 13072);
    const QString of = InterfaceText(lsDownloadProgressForm, 17030);
    if (SizeKnown(Size)) {
        // Whole-number division rounds down: 1500 of 4000 bytes gives 37, and 999 of 1000 gives
        // 99, so 100 appears only once all bytes are there. A negative size gives 0.
        const qint64 percent = Size > 0 ? Downloaded * 100 / Size : 0;
        // The title is inserted last, so a percent sign with a digit in a file name is not taken
        // for a placeholder.
        setWindowTitle(QStringLiteral("%1% %2").arg(percent).arg(TitleText));
        DownloadedLabel->setText(FormatSizeDecimals(Downloaded, 2, 1) + " " + of + " " +
                                 FormatSizeDecimals(Size, 2, 1));
        DownloadedLabel->setToolTip(FormatWithThousands(Downloaded) + " " + bytes + " " + of + " " +
                                    FormatWithThousands(Size) + " " + bytes);
    } else {
        setWindowTitle(Downloaded > 0 ? FormatSizeDecimals(Downloaded, 3, 2) + " " + TitleText : TitleText);
        DownloadedLabel->setText(FormatSizeDecimals(Downloaded, 2, 1));
        DownloadedLabel->setToolTip(FormatWithThousands(Downloaded) + " " + bytes);
    }
    SpeedLabel->setText(Speed > 0 ? FormatSizeDecimals(Speed, 2, 1) + "/s" : QString());
    SpeedLabel->setToolTip(QStringLiteral("%1 B/s").arg(Speed));
    constexpr double kSecondsPerDay = 86400.0;
    // TimeLeft is a fraction of a day, turned into seconds and rounded to the nearest: 0.001 gives
    // 86.4, plus 0.5 is 86.9, cut to 86. Zero or less leaves the field empty.
    TimeLeftLabel->setText(TimeLeft > 0 ? FormatDuration(qint64(TimeLeft * kSecondsPerDay + 0.5))
                                        : QString());
    DownloadTimeLabel->setText(FormatDuration(DownloadSeconds));
    UpdatePlayButton();
    UrlLabel->resize(width() - UrlLabel->x() - 10, UrlLabel->height());
}

// The chosen indicator style is looked up at every paint, so a choice in the bar's menu shows at once.
void TDownloadProgressForm::PaintSections(bool /*force*/)
{
    SIPaintBox->Sections = Sections;
    SIPaintBox->Size = Size;
    // If the record is gone, the bar gets its entry marks from a null archive, and the sections
    // and size last taken over are still drawn.
    const TDownloadFileData* record = Record();
    SIPaintBox->ZipEntries = TSectionBar::EntryMarks(record ? record->Zip.get() : nullptr);
    const TProgrammOptions* options = ProgrammOptions();
    SIPaintBox->SetStyle(options ? options->PFIndicatorResID : 0);
    // Only asks for a repaint; the drawing happens when control is back in the event loop.
    SIPaintBox->update();
}

// Ends an edit of the description. The box goes back to its resting grey and its hint even if
// nothing changed, but the record and its list are touched only for a text that differs from the
// last one shown or stored.
void TDownloadProgressForm::StoreComment()
{
    const QString text = CommentMemo->toPlainText();
    CommentMemo->setStyleSheet("QPlainTextEdit { color: gray; }");
    CommentMemo->setToolTip(text.isEmpty() ? InterfaceText(lsDownloadProgressForm, 17026) : text);
    if (text == ShownComment)
        return;
    ShownComment = text;
    // If the record no longer exists, the edit stays in the window and is written nowhere.
    if (TDownloadFileData* record = Record()) {
        record->Comment = text;
        // The list is marked as modified before the row is refreshed, and a record outside any
        // list skips that step.
        if (record->List)
            record->List->SetModified();
        record->RefreshRow();
    }
}

// Returning true ends the handling of an event; the branches that return nothing let it go on to
// the widget. Focus changes must go on, or the description box would not see its own focus events.
bool TDownloadProgressForm::eventFilter(QObject* watched, QEvent* event)
{
    // Copying comes first, so that Ctrl+C does not reach the boxes' own copy, which would bypass
    // CopyText.
    if ((watched == CommentMemo || watched == UrlLabel) && CopySelection(watched, event))
        return true;
    if (watched == CommentMemo) {
        if (event->type() == QEvent::FocusIn) {
            CommentMemo->setStyleSheet("QPlainTextEdit { color: black; }");
            CommentMemo->setToolTip(InterfaceText(lsDownloadProgressForm, 17029));
        } else if (event->type() == QEvent::FocusOut) {
            StoreComment();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::AltModifier) {
                CommentMemo->undo();
                return true;
            }
            // The Ctrl bit is tested rather than compared for equality, because Enter on the
            // number pad also carries the keypad modifier. Moving the focus away is what stores
            // the text, through the FocusOut branch above.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier)) {
                PauseResumeButton->setFocus();
                return true;
            }
        }
    } else if (watched == FormPanel && event->type() == QEvent::MouseButtonPress) {
        // A click on the empty panel also ends an edit of the description, since moving the focus
        // triggers StoreComment. The press itself is passed on.
        PauseResumeButton->setFocus();
    } else if (watched == SIPaintBox && event->type() == QEvent::MouseButtonRelease) {
        // The style menu belongs to the host. Without a host or a menu nothing opens, but the
        // release is still used up.
        if (QMenu* menu = Host ? Host->IndicatorMenu() : nullptr)
            menu->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    } else if (watched == AdvImage && event->type() == QEvent::MouseButtonRelease) {
        ShellLauncher()->OpenUrl(
            QUrl(QString::fromLatin1(Maker::Site) + "/kv/index.phtml?page=adv&source=kv1"));
        return true;
    } else if ((watched == AdditionalLabel || watched == AdditionalImage) &&
               event->type() == QEvent::MouseButtonRelease) {
        // The menu opens under the label's left edge, also when the picture beside it was clicked.
        AdditionalPopupMenu->popup(AdditionalLabel->mapToGlobal(QPoint(0, AdditionalLabel->height())));
        return true;
    } else if (watched == BannerImage && event->type() == QEvent::MouseMove && isActiveWindow()) {
        BannerRotationArmed = true;
    } else if (watched == BannerImage && event->type() == QEvent::MouseButtonRelease && Host) {
        Host->OpenBannerURL(BannerURL);
        return true;
    } else if ((watched == OpinionLabel || watched == OpinionImage) &&
               event->type() == QEvent::MouseButtonRelease && Host) {
        // The download is handed over by ID, so no record lookup is needed here.
        Host->ReadPortalComments(DownloadID);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDownloadProgressForm::changeEvent(QEvent* event)
{
    // ActivationChange comes both when the window gains and when it loses activation; the second
    // test lets only the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        BannerRotationArmed = true;
    QWidget::changeEvent(event);
}

void TDownloadProgressForm::closeEvent(QCloseEvent* event)
{
    // Closing while the description is being edited must not lose the text. If a FocusOut follows,
    // StoreComment finds the text unchanged and writes nothing more.
    if (CommentMemo->hasFocus())
        StoreComment();
    QWidget::closeEvent(event);
}

// Gets only the keys that the focused child did not use. Escape goes through close and so through
// closeEvent, which stores an open edit.
void TDownloadProgressForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_C && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        CopyToClipboard(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TDownloadProgressForm::PauseResumeButtonClick()
{
    TUpdateScope scope(this);
    // Disabled before the record is told, to block a second click while the change is under way.
    // SetStateText enables it again, so disabling it afterwards could undo a state reported during
    // the call.
    PauseResumeButton->setEnabled(false);
    if (TDownloadFileData* record = Record())
        record->StartOrPause();
}

void TDownloadProgressForm::PropertiesSpeedButtonClick()
{
    TUpdateScope scope(this);
    // Not modal: the properties window finds the record again by its ID when it is applied, and the
    // record shows its new values here then.
    IAddDownloadWindows* windows = AddDownloadWindows();
    // Both the record and the windows service can be missing, and then the click does nothing.
    if (TDownloadFileData* record = Record(); record && windows)
        windows->ShowDownloadProperties(*record, QString(), true);
}

// Runs just before the menu appears, so the items reflect the present description and record. A
// missing record leaves the schedule item unticked.
void TDownloadProgressForm::AdditionalPopupMenuPopup()
{
    CopyURLDescriptionMenuItem->setEnabled(!CommentMemo->toPlainText().isEmpty());
    const TDownloadFileData* record = Record();
    SheduleMenuItem->setChecked(record && record->Sheduled);
    PrepareHostItems();
}

void TDownloadProgressForm::CopyToClipboard(bool withDescription)
{
    QString text = UrlLabel->text();
    // Taken from the box and not from the record, so an edit not yet stored is copied too. It
    // follows the address after one space; an empty description adds nothing.
    const QString description = CommentMemo->toPlainText();
    if (withDescription && !description.isEmpty())
        text += " " + description;
    CopyText(text);
}

// The clipboard monitor is told first, so that it does not take the copied link for a new one.
void TDownloadProgressForm::CopyText(const QString& text)
{
    if (Host)
        Host->IgnoreClipboardText(text);
    QApplication::clipboard()->setText(text);
}

// Ctrl+C in the URL box or the description copies their selection the same way.
bool TDownloadProgressForm::CopySelection(QObject* editBox, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+C is left for keyPressEvent, which copies
    // the address with the description.
    if (key->key() != Qt::Key_C || key->modifiers() != Qt::ControlModifier)
        return false;
    // Qt first offers a key as ShortcutOverride. Accepting it keeps a shortcut from taking Ctrl+C,
    // and the key then arrives as the KeyPress that does the copying.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    const QString selected =
        editBox == UrlLabel
            ? UrlLabel->selectedText()
            : CommentMemo->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    // With nothing selected the clipboard keeps its content, but the key still counts as handled.
    if (!selected.isEmpty())
        CopyText(selected);
    return true;
}
