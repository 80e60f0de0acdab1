// The add-download window's rules bound to its controls: category, folder, URL, name, login, the lower
// part, the blinking labels and the keys.
#include "dialogs/download/FileInfoF.h"

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The normal colour is read from the application palette at the time of the call, so no earlier
// colour has to be remembered.
void SetLabelColour(QLabel* label, bool red)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     red ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
    label->setPalette(palette);
}

} // namespace

// To be called once per window: a second call would connect the slots again and run the rules
// twice per signal.
void TFileInfoForm::ConnectRules()
{
    connect(StartSpeedButton, &QPushButton::clicked, this, &TFileInfoForm::StartClicked);
    connect(OKAction, &QAction::triggered, this, &TFileInfoForm::StartClicked);
    connect(LaterSpeedButton, &QPushButton::clicked, this, &TFileInfoForm::LaterClicked);
    // activated reports the user's choice and not setCurrentIndex, so code that selects a category
    // must call CategoryChanged itself, and CategoryChanged can move the index without calling
    // itself again.
    connect(CategoryComboBoxEx, &QComboBox::activated, this, [this] { CategoryChanged(false); });
    // editTextChanged also fires for texts set by code; Filling keeps those from being taken as a
    // change by the user.
    connect(SaveToComboBox, &QComboBox::editTextChanged, this, [this] {
        if (!Filling)
            FolderChanged();
    });
    connect(URLComboBox, &QComboBox::editTextChanged, this, [this] {
        if (!Filling)
            URLChanged(true);
    });
    // textEdited does not fire for setText, so NameChanged can alter the box without running
    // again.
    connect(NameEdit, &QLineEdit::textEdited, this, &TFileInfoForm::NameChanged);
    connect(LoginCheckBox, &QCheckBox::toggled, this, &TFileInfoForm::LoginClicked);
    connect(SetAsDefaultFolderSpeedButton, &QToolButton::clicked, this,
            &TFileInfoForm::SetAsDefaultFolderClicked);
    connect(ChangeDirSpeedButton, &QPushButton::clicked, this, &TFileInfoForm::ChangeDirClicked);
    connect(AddCategoryMenuItem, &QAction::triggered, this, &TFileInfoForm::AddCategoryClicked);
    connect(EditCategoryMenuItem, &QAction::triggered, this, &TFileInfoForm::EditCategoryClicked);
    connect(UseSetLastCategoryFolderAsDefaultAction, &QAction::triggered, this,
            &TFileInfoForm::UseSetLastCategoryFolderToggled);
    connect(ProxyManagerBitBtn, &QPushButton::clicked, this, &TFileInfoForm::ProxyManagerClicked);
    connect(MigTimer, &QTimer::timeout, this, &TFileInfoForm::MigTimerTick);
    // The focus test separates typing from texts put in by code while another control is in use.
    connect(CommentEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!Filling && CommentEdit->hasFocus())
            CommentTyped = true;
    });
    // Without the tick the box merely looks grey. It stays enabled, because choosing a value in it
    // is what sets the tick in the next connection.
    connect(UseMaxSectionsCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        MaxSectionsComboBox->setEnabled(true);
        MaxSectionsComboBox->setStyleSheet(on ? QString() : "color: gray;");
    });
    connect(MaxSectionsComboBox, &QComboBox::activated, this,
            [this] { UseMaxSectionsCheckBox->setChecked(true); });
    connect(AddMirrorAction, &QAction::triggered, this, &TFileInfoForm::AddMirrorExecute);
    connect(DeleteMirrorAction, &QAction::triggered, this, &TFileInfoForm::DeleteMirrorExecute);
    connect(EditMirrorAction, &QAction::triggered, this, &TFileInfoForm::EditMirrorExecute);
    connect(ExchangeMirrorAction, &QAction::triggered, this, &TFileInfoForm::ExchangeMirrorExecute);
    connect(UpMirrorAction, &QAction::triggered, this, [this] { MoveMirror(-1); });
    connect(DownMirrorAction, &QAction::triggered, this, [this] { MoveMirror(1); });
    connect(CopyMirrorAction, &QAction::triggered, this, &TFileInfoForm::CopyMirrorExecute);
    connect(PingAction, &QAction::triggered, this, &TFileInfoForm::PingMirrors);
    connect(FindMirrorsAction, &QAction::triggered, this, &TFileInfoForm::FindMirrorsExecute);
    connect(MirrorsListView, &QTreeWidget::itemSelectionChanged, this, &TFileInfoForm::UpdateMirrorActions);
    connect(MirrorsListView, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        MirrorsPopupMenu->popup(MirrorsListView->viewport()->mapToGlobal(at));
    });
    connect(MirrorsListView->header(), &QHeaderView::sectionClicked, this, &TFileInfoForm::SortMirrors);
}

// Selects the category and puts its folder into the folder box. A category without a folder of its
// own leaves the box as it is.
void TFileInfoForm::CategoryChanged(bool byCode)
{
    TMyNodeList* nodes = MyNodeList();
    int id = ChosenCategoryID();
    // The root of the scheduled categories holds no downloads of its own.
    if (id == 5) {
        const int index = CategoryComboBoxEx->currentIndex();
        // The user is moved on to the next entry, or one back from the last: at index 4 of 5
        // entries, next stays 4, so 3 is chosen. A call from code goes to the first entry.
        const int next = byCode ? 0 : qMin(index + 1, CategoryComboBoxEx->count() - 1);
        CategoryComboBoxEx->setCurrentIndex(next == index ? qMax(0, index - 1) : next);
        id = ChosenCategoryID();
    }
    SelectCategory(id);
    TMyNode* node = nodes ? nodes->FindNode(id) : nullptr;
    // Holds back the change signal of the folder box; FolderChanged is called once at the end,
    // whether the text changed or not.
    Filling = true;
    // Category 1 takes the program's default folder instead of a folder from its node.
    if (id == 1) {
        SaveToComboBox->setEditText(ProgrammOptions() ? ProgrammOptions()->DefaultSaveFolder : QString());
        SetAsDefaultFolderSpeedButton->setToolTip(DefaultFolderHint);
    } else if (node && !node->SaveTo.isEmpty()) {
        SaveToComboBox->setEditText(node->SaveTo);
        SetAsDefaultFolderSpeedButton->setToolTip(
            FormatMessageText(CategoryFolderHint, node->Name.trimmed()));
    }
    Filling = false;
    FolderChanged();
}

// Notes a change made while the window is visible and enables the default-folder button when the
// folder differs from the standard one of the category. Category 1 and an unknown category are
// measured against the program's default folder.
void TFileInfoForm::FolderChanged()
{
    if (isVisible())
        FolderChangedByUser = true;
    const QString folder = IncludeBackslash(SaveToComboBox->currentText());
    TMyNode* node = MyNodeList() ? MyNodeList()->FindNode(ChosenCategoryID()) : nullptr;
    const QString standard = ChosenCategoryID() == 1 || !node
                                 ? (ProgrammOptions() ? ProgrammOptions()->DefaultSaveFolder : QString())
                                 : node->SaveTo;
    // Both sides pass through IncludeBackslash and case is ignored, so "D:/Files" and "d:/files"
    // count as the same folder.
    SetAsDefaultFolderSpeedButton->setEnabled(
        folder.compare(IncludeBackslash(standard), Qt::CaseInsensitive) != 0);
}

// Called with true for edits of the URL box and with false before adding. For a new download an
// edit looks up the site's stored rule and may change category and folder; an existing download
// keeps its own.
void TFileInfoForm::URLChanged(bool byUser)
{
    QString text = URLComboBox->currentText();
    if (byUser && !Download) {
        if (TSitePasswordList* sites = SitePasswordList())
            if (TSitePassword* entry = sites->FindForURL(text)) {
                if (entry->NodeID > 1) {
                    SelectCategory(entry->NodeID);
                    // Comes before the entry's folder is set, because it writes the category's
                    // folder, which the entry's own folder then replaces.
                    CategoryChanged(true);
                    if (!entry->SaveTo.isEmpty()) {
                        SaveToComboBox->setEditText(entry->SaveTo);
                        Blink(20);
                    } else {
                        Blink(0);
                    }
                } else if (!entry->SaveTo.isEmpty()) {
                    SelectCategory(1);
                    SaveToComboBox->setEditText(entry->SaveTo);
                    // Setting the text runs FolderChanged, which marks the folder as the user's
                    // choice in a visible window. This one came from the site rule, so the mark is
                    // taken back.
                    FolderChangedByUser = false;
                    Blink(10);
                }
            }
    }
    if (MirrorsListView->topLevelItemCount() > 0)
        SyncMainMirrorRow(false);
    if (byUser && text != LastURLText)
        UpdateTitle();
    LastURLText = text;
}

// Appends the extension of the URL's file name when a name is begun in an empty box, by a first
// character or by pasting. With setup.zip in the URL, typing "a" gives "a.zip"; a pasted "b.ZIP"
// stays as it is.
void TFileInfoForm::NameChanged()
{
    const QString text = NameEdit->text();
    const bool wasEmpty = LastNameLength == 0;
    if (wasEmpty && (text.size() == 1 || text == QGuiApplication::clipboard()->text())) {
        const QString suffix = QFileInfo(TURL(URLComboBox->currentText()).FileName).suffix();
        if (!suffix.isEmpty() && !text.endsWith('.' + suffix, Qt::CaseInsensitive)) {
            NameEdit->setText(text + '.' + suffix);
            // Puts the cursor before the added extension, so that further typing continues the
            // name.
            NameEdit->setCursorPosition(int(text.size()));
        }
    }
    // Counts the extension too, so the next key does not append it again. Emptying the box makes
    // the rule apply anew.
    LastNameLength = int(NameEdit->text().size());
}

// The boxes are coloured as inactive but stay enabled, because a disabled box would not get the
// click by which eventFilter sets the tick.
void TFileInfoForm::LoginClicked()
{
    const bool on = LoginCheckBox->isChecked();
    UserEdit->setStyleSheet(on ? QString() : "background: palette(button);");
    PasswordEdit->setStyleSheet(on ? QString() : "background: palette(button);");
}

// For category 1 the program's default folder changes, after a question; for another category its
// node's folder changes without one.
void TFileInfoForm::SetAsDefaultFolderClicked()
{
    TProgrammOptions* options = ProgrammOptions();
    const QString folder = IncludeBackslash(SaveToComboBox->currentText());
    SaveToComboBox->setEditText(folder);
    const int id = ChosenCategoryID();
    if (id == 1) {
        const int answer = MainWindowServices()->ShowMessageDialog(
            {.Kind = mkQuestion,
             .Title = InterfaceText(3, 13054),
             .Text = FormatMessageText(InterfaceText(4, 14135), folder),
             .Seconds = 60,
             .Buttons = "YES NO",
             .DefaultButton = "YES"});
        if (answer != mrYes || !options)
            return;
        // Kept before it is overwritten, since ChangeBaseFolder needs the old and the new folder.
        const QString old = options->DefaultSaveFolder;
        options->DefaultSaveFolder = folder;
        options->SaveOptions(true);
        if (old != folder && MyNodeList())
            MyNodeList()->ChangeBaseFolder(old, folder);
    } else if (TMyNode* node = MyNodeList() ? MyNodeList()->FindNode(id) : nullptr) {
        node->SaveTo = folder;
        MyNodeList()->SaveToFile();
    }
    // The folder now equals the standard one, so this turns the button off.
    FolderChanged();
}

void TFileInfoForm::ChangeDirClicked()
{
    QString start = SaveToComboBox->currentText();
    // "D:/Files//" becomes "D:/Files"; the length test keeps a lone "/" as the root.
    while (start.size() > 1 && start.endsWith('/'))
        start.chop(1);
    // Remembered before the dialog opens, so that the same category can be chosen again when the
    // list is refilled.
    const int category = ChosenCategoryID();
    const QString chosen = QFileDialog::getExistingDirectory(this, InterfaceText(4, 14117), start);
    // The folder browser ran its own event loop: the window may have been refilled meanwhile.
    if (chosen.isEmpty())
        return;
    SaveToComboBox->setEditText(IncludeBackslash(chosen));
    CommentEdit->setFocus();
    FillCategories(category);
    // Repeated after the refill, because the button's state depends on the chosen category as well
    // as on the folder.
    FolderChanged();
}

// With category 1 chosen, the new category goes under 2. If no new ID comes back, the parent is
// selected; either way CategoryChanged then sets the folder.
void TFileInfoForm::AddCategoryClicked()
{
    const int parent = ChosenCategoryID() == 1 ? 2 : ChosenCategoryID();
    const int id = Host->AddCategory(parent);
    FillCategories(id > 0 ? id : parent);
    CategoryChanged(true);
}

// The list is refilled even without a new ID, and the earlier category is selected again in that
// case.
void TFileInfoForm::EditCategoryClicked()
{
    const int chosen = ChosenCategoryID();
    const int id = Host->EditCategory(chosen);
    FillCategories(id > 0 ? id : chosen);
    CategoryChanged(true);
}

// Switching on needs a Yes; another answer takes the tick back. Switching off is not questioned.
void TFileInfoForm::UseSetLastCategoryFolderToggled(bool checked)
{
    TProgrammOptions* options = ProgrammOptions();
    if (checked && MainWindowServices()->ShowMessageDialog({.Kind = mkQuestion,
                                                            .Title = InterfaceText(3, 13054),
                                                            .Text = InterfaceText(8, 30332),
                                                            .Seconds = 30,
                                                            .Buttons = "YES NO",
                                                            .DefaultButton = "YES"}) != mrYes)
        checked = false;
    // triggered is not sent for setChecked, so this does not ask again.
    UseSetLastCategoryFolderAsDefaultAction->setChecked(checked);
    if (options) {
        options->UseSetLastCategoryFolderAsDefault = checked;
        options->SaveOptions(true);
    }
}

void TFileInfoForm::ProxyManagerClicked()
{
    // Remembered by ID, because the list is filled anew after the options dialog and positions may
    // differ.
    const int chosen = ChosenProxyID();
    Host->ShowOptionsDialog(7);
    FillProxyList(chosen);
}

void TFileInfoForm::StartClicked()
{
    // Brings the main mirror row up to date with the URL box. With false the site rules stay out,
    // so category and folder do not change at the last moment.
    URLChanged(false);
    ApplyAndAdd(true, true);
}

// For an existing download the button closes the window as cancelled; a new one is added through
// ApplyAndAdd with false where StartClicked passes true.
void TFileInfoForm::LaterClicked()
{
    if (Download) {
        EndWindow(mrCancel);
        return;
    }
    ApplyAndAdd(false, true);
}

// 0 the category label, 10 the folder label, 20 both; a running blink is not restarted.
void TFileInfoForm::Blink(int what)
{
    if (MigTimer->isActive())
        return;
    BlinkRequest = what;
    // Counting from 0 makes the first tick odd, so a blink starts in red.
    BlinkTicks = 0;
    MigTimer->start();
}

// Odd ticks paint red and even ones the normal colour, so ten ticks give five flashes. A request
// of 20 passes both tests below and blinks both labels.
void TFileInfoForm::MigTimerTick()
{
    ++BlinkTicks;
    const bool red = BlinkTicks % 2 == 1;
    if (BlinkRequest != 10)
        SetLabelColour(CategoryLabel, red);
    if (BlinkRequest != 0)
        SetLabelColour(SaveToLabel, red);
    if (BlinkTicks % 10 == 0) {
        MigTimer->stop();
        SetLabelColour(CategoryLabel, false);
        SetLabelColour(SaveToLabel, false);
    }
}

// The window's height is fixed to its content. The old limits must be lifted before adjustSize, or
// the earlier fixed height would hold the window at its former size.
void TFileInfoForm::SetLowerPartOpen(bool open)
{
    AdditionalPageControl->setVisible(open);
    AdditionalPageControl->setEnabled(open);
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    adjustSize();
    setFixedHeight(sizeHint().height());
}

bool TFileInfoForm::IsLowerPartOpen() const
{
    // Before the window is shown its children do not count as visible, so isHidden tells whether
    // the part was closed explicitly.
    return AdditionalPageControl->isVisible() || (!isVisible() && !AdditionalPageControl->isHidden());
}

// Returning true keeps the event from the watched control. The click that ticks the login box is
// passed on, so the cursor still lands in the edit box.
bool TFileInfoForm::eventFilter(QObject* watched, QEvent* event)
{
    // The edit boxes would take Ctrl+C themselves, and without telling the clipboard monitor.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Drops other modifier bits, such as the keypad's, that would spoil the exact comparisons.
        const auto modifiers = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_C &&
            (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) {
            CopyKeyPressed(qobject_cast<QWidget*>(watched), modifiers & Qt::ShiftModifier);
            return true;
        }
    }
    // A double click in the name box brings back the name from the URL. setText does not run
    // NameChanged, so no extension is added on top.
    if (event->type() == QEvent::MouseButtonDblClick && watched == NameEdit) {
        NameEdit->setText(CleanFileName(TURL(URLComboBox->currentText()).FileName));
        return true;
    }
    // The mouse events of a text memo arrive at its viewport, not at the memo itself.
    if (event->type() == QEvent::MouseButtonDblClick && watched == CommentEdit->viewport()) {
        CommentEdit->insertPlainText(QGuiApplication::clipboard()->text());
        return true;
    }
    // A click into an empty login box asks for the login.
    if (event->type() == QEvent::MouseButtonPress && (watched == UserEdit || watched == PasswordEdit) &&
        !LoginCheckBox->isChecked() && static_cast<QLineEdit*>(watched)->text().isEmpty())
        LoginCheckBox->setChecked(true);
    if (watched == AdditionalLabel && event->type() == QEvent::MouseButtonRelease) {
        // The new state is worked out before the part is switched, then stored as "yes" or an
        // empty text.
        const bool open = !IsLowerPartOpen();
        SetLowerPartOpen(open);
        if (TProgrammOptions* options = ProgrammOptions())
            options->Registry->WriteSetting("AddURLFormOpened", open ? "yes" : "");
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Places the focus where input is likely to be needed next: a given name first, then the
// description of an existing download, then the category if a URL is present, else the URL box.
void TFileInfoForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (NameEdit->property("nameGiven").toBool())
        NameEdit->setFocus();
    else if (Download)
        CommentEdit->setFocus();
    else if (!URLComboBox->currentText().isEmpty())
        CategoryComboBoxEx->setFocus();
    else
        URLComboBox->setFocus();
    FolderChanged();
    // Must follow FolderChanged: the window already counts as visible here, so that call has just
    // set the mark.
    FolderChangedByUser = false;
}

// A missing or unreadable setting counts as 0 and gives the minimum width; with a minimum of 600,
// a stored 900 gives 900. The height is left to SetLowerPartOpen.
void TFileInfoForm::RestoreWidth()
{
    TProgrammOptions* options = ProgrammOptions();
    const int stored =
        options && options->Registry ? options->Registry->ReadSetting("AddURLFormWidth").toInt() : 0;
    resize(qMax(minimumWidth(), stored), height());
}

void TFileInfoForm::reject()
{
    WindowEnds();
    done(mrCancel);
}

// Must bear being called twice for one closing: closeEvent calls it, and QDialog's closeEvent then
// calls reject for a visible window. The second call stops a stopped timer and writes the width
// again.
void TFileInfoForm::WindowEnds()
{
    MigTimer->stop();
    if (InBatch) {
        BatchWindowEnded = true; // the width is written once, when the batch ends
        return;
    }
    if (TProgrammOptions* options = ProgrammOptions())
        options->Registry->WriteSetting("AddURLFormWidth", QString::number(width()));
}

void TFileInfoForm::closeEvent(QCloseEvent* event)
{
    WindowEnds();
    QDialog::closeEvent(event);
}

void TFileInfoForm::keyPressEvent(QKeyEvent* event)
{
    // Enter on the keypad carries a keypad modifier; without this mask Ctrl+Enter there would not
    // be recognised.
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Enter adds for later and Shift+Enter starts, both for new downloads. In other cases
    // Enter goes on to QDialog.
    if (enter && !Download && modifiers == Qt::ControlModifier) {
        ApplyAndAdd(false, true);
        return;
    }
    if (enter && !Download && modifiers == Qt::ShiftModifier) {
        StartClicked();
        return;
    }
    // Catches the copy keys that eventFilter did not take and uses the focused control as the
    // source of the selection.
    if (event->key() == Qt::Key_C &&
        (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) {
        CopyKeyPressed(QApplication::focusWidget(), modifiers & Qt::ShiftModifier);
        return;
    }
    if (event->key() == Qt::Key_R && modifiers == Qt::ControlModifier) {
        bool ok = false;
        const QString referer = AskForText(InterfaceText(8, 30324), "Referer:", RefererEdit->text(), ok);
        // Confirming an empty box clears the referer, while Cancel leaves it unchanged.
        if (ok)
            RefererEdit->setText(referer);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Ctrl+Shift+C: the URL and the description; Ctrl+C: the selection of the box the key was typed in, else
// the URL.
void TFileInfoForm::CopyKeyPressed(QWidget* source, bool withDescription)
{
    QString text = URLComboBox->currentText();
    if (withDescription) {
        // The test avoids a trailing space after the URL when there is no description.
        if (!CommentEdit->toPlainText().isEmpty())
            text += ' ' + CommentEdit->toPlainText();
    } else if (const QString selected = SelectedTextOf(source); !selected.isEmpty()) {
        text = selected;
    }
    CopyToClipboard(text);
}

// The selection of a combo box, edit box (not a password) or memo; empty without one.
QString TFileInfoForm::SelectedTextOf(QWidget* widget) const
{
    // Keys or clicks may name the memo's inner viewport; its parent is the memo that knows the
    // selection.
    if (widget && widget->parentWidget() && qobject_cast<QPlainTextEdit*>(widget->parentWidget()))
        widget = widget->parentWidget();
    // An editable combo box keeps its selection in its line edit. One without a line edit falls
    // through to the empty result.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
        widget = combo->lineEdit();
    // A hidden password gives an empty text, so CopyKeyPressed copies the URL instead.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->echoMode() == QLineEdit::Normal ? edit->selectedText() : QString();
    // Qt marks line breaks in a selection with a paragraph separator, which other programs would
    // not show as a new line.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
        return memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    return {};
}

// The program's own copies are not links the clipboard monitor should catch.
void TFileInfoForm::CopyToClipboard(const QString& text)
{
    // The host must know the text before it is set, because setting it can notify the clipboard
    // monitor at once.
    Host->IgnoreClipboardText(text);
    QGuiApplication::clipboard()->setText(text);
}
