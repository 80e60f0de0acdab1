/*
 * Shows caught links as checkable rows and lets the user pick which go on. Execute reads the list
 * behind a progress window, Fill turns it into rows, marks, title and referrer for the given
 * source, and Rows and AsMirrors give the choice back afterwards. Marks changed in bulk are set
 * with Guard raised, so the row handler reacts to the user's own clicks alone; UpdateActions then
 * recomputes captions, enabled states and counts from the rows. Closing by button, Escape or
 * countdown goes through done, which stores the window's size.
 */
#include "dialogs/download/CatchURLsF.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/FileTypeIcons.h"
#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "mainwindow/Named.h"

namespace {

// What a list brought, for those who follow links from outside into the window.
Q_LOGGING_CATEGORY(lcCaughtLinks, "kelvane.caughtlinks", QtInfoMsg)

enum { MarkColumn = 0, URLColumn = 1, ExtensionColumn = 2, CommentColumn = 3 };
// The URL column's width as the window is laid out; a long list takes the scroll bar's room from it.
constexpr int URLColumnWidth = 270;
constexpr int ScrollBarRoom = 19;
constexpr int RowsWithoutScrollBar = 10;

// Leaves the font alone when the weight already matches, so the repeated calls from ShowFocus
// don't set a font on buttons that haven't changed.
void SetBold(QWidget* widget, bool bold)
{
    QFont font = widget->font();
    if (font.bold() == bold)
        return;
    font.setBold(bold);
    widget->setFont(font);
}

// The extension of the address's last path segment, without the dot; empty when it has none.
QString LinkExtension(const QString& href)
{
    const TURL url(href);
    if (!url.Valid)
        return {};
    // The query goes first, so that a slash or dot inside it can't pass for part of the file name:
    // "/get/a.zip?ref=x/y.html" gives "zip", not "html".
    QString path = url.Path.left(url.Path.indexOf(u'?') < 0 ? url.Path.size() : url.Path.indexOf(u'?'));
    // Without a slash lastIndexOf gives -1, and the +1 keeps the whole text. Only the last dot
    // counts below, so "b.tar.gz" gives "gz", and a name ending in a dot gives an empty extension.
    path = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1);
}

// Null while there are no program options or they hold no registry; callers check for it and then
// neither read nor write settings.
T3RKRegistry* Store()
{
    TProgrammOptions* options = ProgrammOptions();
    return options ? options->Registry.get() : nullptr;
}

bool Marked(const QTreeWidgetItem* item)
{
    return item->checkState(MarkColumn) == Qt::Checked;
}

// Rows sort marked-first on the mark column and by the locale's case-blind order on the others.
class TCatchItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : URLColumn;
        // Two rows with equal marks are not less than each other in either direction, which keeps
        // this a strict ordering as sorting requires.
        if (column == MarkColumn)
            return Marked(this) && !Marked(&other);
        return QString::localeAwareCompare(text(column).toLower(), other.text(column).toLower()) < 0;
    }
};

} // namespace

// Empty means refused. The text has to pass two parsers, TURL and then QUrl, and name a host, so a
// "file:" or "mailto:" address gives an empty result, as does one with no host.
QString BrowsableAddress(const QString& href)
{
    const TURL url(href.trimmed());
    if (!url.Valid)
        return {};
    const QUrl address(url.URL, QUrl::TolerantMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != "http" && scheme != "https" && scheme != "ftp"))
        return {};
    return address.toString(QUrl::FullyEncoded);
}

// CreateControls comes before RestoreSize and FollowLanguage, because ApplyLanguageTexts
// dereferences the controls it makes. The 700 by 420 size stands whenever RestoreSize finds no
// usable one.
TCatchURLsForm::TCatchURLsForm(QWidget* parent, const TCatchFilter& filter) : QDialog(parent), Filter(filter)
{
    setObjectName("CatchURLsForm");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    CreateControls();
    resize(700, 420);
    RestoreSize();
    FollowLanguage(this, &TCatchURLsForm::ApplyLanguageTexts);
}

TCatchURLsForm::~TCatchURLsForm()
{
    // QObject's own destructor would cut this connection too, but only after this class's part is
    // gone and QWidget has deleted the children.
    disconnect(FocusWatch);
}

void TCatchURLsForm::RestoreSize()
{
    T3RKRegistry* store = Store();
    if (!store)
        return;
    bool wide = false, high = false;
    const int width = store->ReadSetting("CFCWidth").toInt(&wide);
    const int height = store->ReadSetting("CFCHeight").toInt(&high);
    // Both numbers must parse and lie strictly inside the limits, 301 to 1199 wide and 201 to 999
    // high. If either fails, both are dropped and the constructor's size stays.
    if (wide && high && width > 300 && width < 1200 && height > 200 && height < 1000)
        resize(width, height);
}

// The size is stored whatever the result, so a cancelled window remembers it as well as a
// confirmed one.
void TCatchURLsForm::done(int result)
{
    if (T3RKRegistry* store = Store())
        store->WriteSettings(
            {{"CFCWidth", QString::number(width())}, {"CFCHeight", QString::number(height())}});
    QDialog::done(result);
}

void TCatchURLsForm::CreateControls()
{
    ListView = Named(new QTreeWidget(this), "ListView");
    ListView->setColumnCount(4);
    ListView->setRootIsDecorated(false);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView->header()->setSectionsClickable(true);
    ListView->header()->setSortIndicatorShown(false);
    ListView->setColumnWidth(MarkColumn, 40);
    ListView->setColumnWidth(URLColumn, URLColumnWidth);
    ListView->setColumnWidth(ExtensionColumn, 74);
    ListView->setColumnWidth(CommentColumn, 180);
    ListView->installEventFilter(this);
    connect(ListView->header(), &QHeaderView::sectionClicked, this, &TCatchURLsForm::SortByColumn);
    // itemChanged fires for text and icons as well as marks, hence the column test. With Alt held,
    // a click spreads the row's new mark to the rows with the same extension; SetMarks raises
    // Guard for that, so the spread doesn't come back here for each row.
    connect(ListView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != MarkColumn || Guard)
            return;
        if (QApplication::keyboardModifiers() & Qt::AltModifier)
            MarkSameExtension(item->text(ExtensionColumn), Marked(item));
        UpdateActions();
    });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TCatchURLsForm::UpdateActions);

    PopupMenu = Named(new QMenu(this), "PopupMenu");
    auto action = [this](const char* name, auto slot) {
        QAction* a = Named(new QAction(this), name);
        connect(a, &QAction::triggered, this, slot);
        // Adding the action to the window, not just to the menu, lets its shortcut work while the
        // menu is closed, as Copy needs.
        addAction(a);
        return a;
    };
    MarkAction = action("MarkAction", [this] { SetMarks(ListView->selectedItems(), true); });
    UnMarkAction = action("UnMarkAction", [this] { SetMarks(ListView->selectedItems(), false); });
    MarkURLWithSameExtentionAction = action("MarkURLWithSameExtentionAction", [this] {
        if (ListView->currentItem())
            MarkSameExtension(ListView->currentItem()->text(ExtensionColumn), true);
    });
    UnMarkURLWithSameExtentionAction = action("UnMarkURLWithSameExtentionAction", [this] {
        if (ListView->currentItem())
            MarkSameExtension(ListView->currentItem()->text(ExtensionColumn), false);
    });
    MarkAllAction =
        action("MarkAllAction", [this] { SetMarks(ListView->findItems("", Qt::MatchContains), true); });
    UnMarkAllAction =
        action("UnMarkAllAction", [this] { SetMarks(ListView->findItems("", Qt::MatchContains), false); });
    CopyURLAction = action("CopyURLAction", [this] { CopyURLs(); });
    CopyURLAction->setShortcut(QKeySequence::Copy);
    OpenInBrowserAction = action("OpenInBrowserAction", [this] { OpenInBrowser(); });
    PopupMenu->addActions(
        {MarkAction, UnMarkAction, MarkURLWithSameExtentionAction, UnMarkURLWithSameExtentionAction});
    PopupMenu->addSeparator();
    PopupMenu->addActions({MarkAllAction, UnMarkAllAction});
    PopupMenu->addSeparator();
    PopupMenu->addActions({CopyURLAction, OpenInBrowserAction});
    connect(ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(ListView->viewport()->mapToGlobal(at)); });

    AsMirrorsCheckBox = Named(new QCheckBox(this), "AsMirrorsCheckBox");
    FilterSpeedButton = Named(new QToolButton(this), "FilterSpeedButton");
    // EditFilter changes Filter in place. On true the marks are recomputed, replacing what the
    // user had ticked; on false the rows and the filter panel stay as they are.
    connect(FilterSpeedButton, &QToolButton::clicked, this, [this] {
        if (EditFilter && EditFilter(Source, Filter)) {
            ApplyFilterMarks();
            ShowFilterState();
        }
    });
    OkSpeedButton = Named(new QPushButton(this), "OkSpeedButton");
    OkSpeedButton->setDefault(true);
    CancelSpeedButton = Named(new QPushButton(this), "CancelSpeedButton");
    connect(OkSpeedButton, &QPushButton::clicked, this, [this] { done(1); });
    // 2 is this window's own cancel code; QDialog's Rejected is 0.
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { done(2); });
    NoteLabel = Named(new QLabel(this), "NoteLabel");
    AdditionalLabel = Named(new QLabel(this), "AdditionalLabel");
    AdditionalLabel->setTextFormat(Qt::RichText);
    connect(AdditionalLabel, &QLabel::linkActivated, this,
            [this] { PopupMenu->popup(AdditionalLabel->mapToGlobal(AdditionalLabel->rect().bottomLeft())); });
    AdditionalImage = Named(new QLabel(this), "AdditionalImage");
    // A QLabel has no clicked signal, so eventFilter catches the mouse release on the picture.
    AdditionalImage->installEventFilter(this);

    auto* statusBar = Named(new QStatusBar(this), "StatusBar");
    statusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        // Panel 0 has no picture, so StatusImages[0] stays null and loops over the images have to
        // start at 1. Panel 0 alone gets a stretch, leaving the spare width to the address it
        // shows.
        if (i > 0) {
            StatusImages[i] = new QLabel(this);
            StatusImages[i]->setObjectName(QString("StatusImage%1").arg(i));
            StatusImages[i]->hide();
            statusBar->addWidget(StatusImages[i]);
        }
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        statusBar->addWidget(StatusPanels[i], i == 0 ? 1 : 0);
    }
    FocusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { ShowFocus(now); });
    Timer = Named(new QTimer(this), "Timer");
    // One tick a second. The timer isn't started here but in showEvent, once the window is on
    // screen.
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TCatchURLsForm::CountdownTick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AsMirrorsCheckBox);
    buttons->addWidget(FilterSpeedButton);
    buttons->addStretch();
    buttons->addWidget(NoteLabel);
    buttons->addWidget(AdditionalImage);
    buttons->addWidget(AdditionalLabel);
    buttons->addSpacing(10);
    buttons->addWidget(OkSpeedButton);
    buttons->addSpacing(10);
    buttons->addWidget(CancelSpeedButton);
    buttons->addSpacing(7);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListView, 1);
    layout->addLayout(buttons);
    layout->addWidget(statusBar);
}

void TCatchURLsForm::ApplyLanguageTexts()
{
    // TitleId is 0 until Fill has chosen a title, and the window title is left alone until then.
    if (TitleId)
        setWindowTitle(InterfaceText(8, TitleId).replace("%1", TitleArgument));
    ListView->setHeaderLabels(
        {" ", InterfaceText(8, 30911), InterfaceText(8, 30912), InterfaceText(2, 12021)});
    // The ids pair with the actions by position, so the two arrays must keep the same order: index
    // 2 gives 30922 to MarkAllAction. The two same-extension actions are absent because their
    // captions contain the current extension and are written by UpdateActions.
    const int ids[] = {30920, 30921, 30922, 30923, 30924, 30925};
    QAction* actions[] = {MarkAction,      UnMarkAction,        MarkAllAction,
                          UnMarkAllAction, OpenInBrowserAction, CopyURLAction};
    for (int i = 0; i < 6; ++i)
        actions[i]->setText(InterfaceText(8, ids[i]));
    NoteLabel->setText(InterfaceText(8, 30910));
    FilterSpeedButton->setText(InterfaceText(8, 30930));
    // Kept apart from the button's caption so that CountdownTick can append the seconds to the
    // bare text each time instead of to the last caption.
    OkText = InterfaceText(3, 13011);
    OkSpeedButton->setText(OkText);
    CancelSpeedButton->setText(InterfaceText(3, 13014));
    AsMirrorsCheckBox->setText(InterfaceText(8, 30931));
    // The label is rich text, so the translated words are escaped to keep any "<" or "&" in them
    // from being read as markup.
    AdditionalLabel->setText("<a href=\"more\">" + InterfaceText(3, 13086).toHtmlEscaped() + "</a>");
    StatusPanels[0]->setToolTip(InterfaceText(8, 30911));
    ShowFilterState();
}

void TCatchURLsForm::AddRow(const TCaughtLink& link, bool marked)
{
    // The row belongs to the list from its construction, so each text, mark and icon set below
    // emits itemChanged. Fill calls this with Guard raised for that reason.
    auto* item = new TCatchItem(ListView);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setText(URLColumn, link.Href);
    item->setText(ExtensionColumn, LinkExtension(link.Href));
    item->setText(CommentColumn, link.Comment);
    item->setCheckState(MarkColumn, marked ? Qt::Checked : Qt::Unchecked);
    // Lower case makes "ZIP" and "zip" share one cached icon.
    const QString extension = item->text(ExtensionColumn).toLower();
    if (extension.isEmpty())
        return;
    if (!Icons.contains(extension)) {
        QPixmap icon;
        GetFileTypeIcons("file." + extension, nullptr, &icon);
        // A null pixmap is cached as well, so an extension without an icon is looked up once and
        // not again for each row.
        Icons.insert(extension, icon);
    }
    if (!Icons[extension].isNull())
        item->setIcon(MarkColumn, Icons[extension]);
}

void TCatchURLsForm::SetPictures(const TCatchURLsPictures& pictures)
{
    Pictures = pictures;
    FilterSpeedButton->setIcon(Pictures.FilterGlyph);
    FilterSpeedButton->setToolButtonStyle(Pictures.FilterGlyph.isNull() ? Qt::ToolButtonTextOnly
                                                                        : Qt::ToolButtonTextBesideIcon);
    AdditionalImage->setPixmap(Pictures.MoreGlyph.pixmap(16, 16));
    AdditionalImage->setVisible(!Pictures.MoreGlyph.isNull());
    // Tiles 0 and 1 are the sort arrows, 2 and 3 belong to panels 1 and 2, hence panel + 1, and 4
    // and 5 show the filter off and on. Panel 3 is left to ShowFilterState because its tile
    // depends on the filter. A shorter list of tiles hides the images it can't fill.
    for (int panel = 1; panel < 3; ++panel) {
        const int tile = panel + 1;
        StatusImages[panel]->setVisible(tile < Pictures.Tiles.size());
        if (tile < Pictures.Tiles.size())
            StatusImages[panel]->setPixmap(Pictures.Tiles[tile].pixmap(16, 16));
    }
    ShowFilterState();
    ShowSortImages();
}

void TCatchURLsForm::ShowFilterState()
{
    // The tooltip is set first because the panel's text is copied from it below when there is no
    // picture.
    StatusPanels[3]->setToolTip(Filter.Mode != 0 ? InterfaceText(8, 30942) : InterfaceText(8, 30943));
    const int tile = Filter.Mode != 0 ? 5 : 4;
    const bool pictured = tile < Pictures.Tiles.size();
    StatusImages[3]->setVisible(pictured);
    if (pictured)
        StatusImages[3]->setPixmap(Pictures.Tiles[tile].pixmap(16, 16));
    // Without the picture the panel says it in words.
    StatusPanels[3]->setText(pictured ? QString() : StatusPanels[3]->toolTip());
}

void TCatchURLsForm::ShowSortImages()
{
    // Both arrows, tiles 0 and 1, must be there; otherwise the header's own indicator is shown,
    // and only once a sort has been made.
    const bool pictured = Pictures.Tiles.size() > 1;
    ListView->header()->setSortIndicatorShown(!pictured && SortColumn != 0);
    if (!pictured)
        return;
    // Each column is visited so that the arrow of the previous sort is cleared. With SortColumn
    // -3, column 2 gets tile 1, the descending arrow, and the rest get an empty icon.
    for (int column = 0; column < ListView->columnCount(); ++column)
        ListView->headerItem()->setIcon(
            column, qAbs(SortColumn) == column + 1 ? Pictures.Tiles[SortColumn > 0 ? 0 : 1] : QIcon());
}

bool TCatchURLsForm::ReadList(const QString& path, TURLsList& list)
{
    // The event loop runs while a long list is read: anything, even the end of this window, may happen.
    QPointer<TCatchURLsForm> self(this);
    // On the stack and without a parent: were this window its parent, destroying the window while
    // events run would delete a stack object.
    QProgressDialog progress(InterfaceText(4, 14301), QString(), 0, 1);
    progress.setObjectName("ProgressForm");
    progress.setWindowTitle(InterfaceText(4, 14300));
    progress.setWindowFlags(progress.windowFlags() | Qt::WindowStaysOnTopHint);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    // Otherwise the dialog would reset and hide itself on reaching the maximum.
    progress.setAutoReset(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = ReadURLsList(path, list, [&](qsizetype left, qsizetype total) {
        // The progress bar takes int, so a larger total is scaled down. 3,000,000,000 divided by
        // INT_MAX gives 1, plus 1 makes the scale 2, and the maximum becomes 1,500,000,000.
        const int scale = total > INT_MAX ? int(total / INT_MAX) + 1 : 1;
        progress.setMaximum(int(total / scale));
        progress.setValue(int((total - left) / scale)); // the bar counts the text still to read down
        if (!progress.isVisible())
            progress.show();
        QApplication::processEvents();
        return !self.isNull();
    });
    // Override cursors stack, so this must run once for the set above, on success and failure
    // alike; there is no return between the two.
    QApplication::restoreOverrideCursor();
    return read && !self.isNull();
}

int TCatchURLsForm::Execute(int source, const QString& path)
{
    TURLsList list;
    // On false the window may already be destroyed, so nothing of it may be touched on this path.
    if (!ReadList(path, list))
        return 2;
    Fill(source, std::move(list));
    return exec();
}

// Guard stays raised from here until the marks are settled. ApplyFilterMarks and SetMarks put back
// the value they found, so their calls in between don't lower it early.
void TCatchURLsForm::Fill(int source, TURLsList list)
{
    Source = source;
    Guard = true;
    ListView->clear();
    Referer = list.Referer;
    // A page's list comes from outside the program: it never names where files go.
    SaveToFolder = source == 0 ? QString() : list.SaveToFolder;
    qCDebug(lcCaughtLinks) << "list from source" << source << "referer" << Referer << "links"
                           << qsizetype(list.Links.size());
    for (const TCaughtLink& link : list.Links) {
        qCDebug(lcCaughtLinks) << "link" << link.Href;
        AddRow(link, false);
    }
    ApplyFilterMarks();
    const int rows = ListView->topLevelItemCount();
    const QString firstHref = rows ? ListView->topLevelItem(0)->text(URLColumn) : QString();
    TitleArgument.clear();
    // The referrer is an existing local file when the list was imported from one. It then serves
    // as the title only and is cleared below, so that a disk path isn't kept as the links'
    // referrer.
    const bool importedFile = source == 1 && !Referer.isEmpty() && QFileInfo(Referer).isFile();
    if (source == 2) {
        TitleId = 30902;
        SetMarks(ListView->findItems("", Qt::MatchContains), true);
    } else if (source == 3) {
        Referer = firstHref.left(firstHref.lastIndexOf(u'/') + 1);
        TitleId = 30903;
        TitleArgument = Referer;
    } else if (importedFile) {
        TitleId = 30901;
        TitleArgument = Referer;
        Referer.clear();
        // With a filter in force, the marks ApplyFilterMarks made above stand; without one, every
        // imported link starts marked.
        if (Filter.Mode == 0)
            SetMarks(ListView->findItems("", Qt::MatchContains), true);
    } else if (source == 1 && list.FromText) {
        TitleId = 30904;
    } else {
        TitleId = 30900;
        TitleArgument = Referer;
    }
    Guard = false;
    bool anyMarked = false;
    for (int i = 0; i < rows && !anyMarked; ++i)
        anyMarked = Marked(ListView->topLevelItem(i));
    // Brings the marked rows to the top. It is skipped when nothing is marked, for source 2, whose
    // rows are all marked anyway, and from 1000 rows up.
    if (anyMarked && source != 2 && rows < 1000) {
        // Zero makes the next call sort ascending. A 1 left from an earlier fill would be turned
        // into -1 and put the marked rows last.
        SortColumn = 0;
        SortByColumn(MarkColumn);
    }
    ApplyLanguageTexts();
    // Narrowed from 270 to 251 only while the width is still the original one, so a second fill
    // doesn't take the room again and a width the user dragged is kept.
    if (rows > RowsWithoutScrollBar && ListView->columnWidth(URLColumn) == URLColumnWidth)
        ListView->setColumnWidth(URLColumn, URLColumnWidth - ScrollBarRoom);
    FilterSpeedButton->setEnabled(bool(EditFilter));
    UpdateActions();
}

// A copy of all rows, marked or not, in the order they are displayed, which changes with sorting.
// Picking out the marked ones is up to the caller.
std::vector<TCatchURLsForm::TRow> TCatchURLsForm::Rows() const
{
    std::vector<TRow> rows;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView->topLevelItem(i);
        rows.push_back({Marked(item), item->text(URLColumn), item->text(CommentColumn)});
    }
    return rows;
}

bool TCatchURLsForm::AsMirrors() const
{
    return AsMirrorsCheckBox->isChecked();
}

// Modes other than 1 and 2 leave the marks as they are. Otherwise each row's mark is overwritten,
// so rows outside the list are unmarked too, and a row with no extension is never marked.
void TCatchURLsForm::ApplyFilterMarks()
{
    if (Filter.Mode != 1 && Filter.Mode != 2)
        return;
    const QString& extensions = Filter.Mode == 1 ? Filter.DownloadExtensions : Filter.CDownloadExtensions;
    const bool guard = std::exchange(Guard, true);
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView->topLevelItem(i);
        const QString extension = item->text(ExtensionColumn);
        const bool in = !extension.isEmpty() && IsExtensionInList("file." + extension, extensions);
        item->setCheckState(MarkColumn, in ? Qt::Checked : Qt::Unchecked);
    }
    Guard = guard;
    UpdateActions();
}

// Case is ignored. An empty extension matches the rows that have none, which an Alt-click on such
// a row can ask for; the menu's two actions are disabled in that case.
void TCatchURLsForm::MarkSameExtension(const QString& extension, bool mark)
{
    QList<QTreeWidgetItem*> same;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        if (ListView->topLevelItem(i)->text(ExtensionColumn).compare(extension, Qt::CaseInsensitive) == 0)
            same << ListView->topLevelItem(i);
    SetMarks(same, mark);
}

void TCatchURLsForm::SetMarks(const QList<QTreeWidgetItem*>& items, bool mark)
{
    // Without Guard, each change would run UpdateActions, which scans the whole list, and with Alt
    // held would also spread to other rows. The old value is restored rather than false because
    // Fill calls this with Guard already raised.
    const bool guard = std::exchange(Guard, true);
    for (QTreeWidgetItem* item : items)
        item->setCheckState(MarkColumn, mark ? Qt::Checked : Qt::Unchecked);
    Guard = guard;
    UpdateActions();
}

void TCatchURLsForm::SortByColumn(int column)
{
    // Column + 1 leaves 0 free for unsorted and lets column 0 carry a sign. Clicking column 2
    // repeatedly gives 3, -3, 3; another column starts ascending.
    SortColumn = qAbs(SortColumn) == column + 1 ? -SortColumn : column + 1;
    ListView->sortItems(column, SortColumn > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    // With sorting enabled, a row would jump as soon as its mark changed. This call also hides the
    // header's indicator, so ShowSortImages has to come after it.
    ListView->setSortingEnabled(false);
    ShowSortImages();
}

void TCatchURLsForm::UpdateActions()
{
    int marked = 0;
    const int rows = ListView->topLevelItemCount();
    for (int i = 0; i < rows; ++i)
        marked += Marked(ListView->topLevelItem(i));
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    bool selectedMarked = false;
    bool selectedUnmarked = false;
    // A mixed selection sets both flags, so both Mark and Unmark are offered.
    for (const QTreeWidgetItem* item : selected)
        (Marked(item) ? selectedMarked : selectedUnmarked) = true;
    MarkAction->setEnabled(selectedUnmarked);
    UnMarkAction->setEnabled(selectedMarked);
    // The same-extension actions follow the current row, not the selection, just as their handlers
    // do.
    const QTreeWidgetItem* current = ListView->currentItem();
    const QString extension = current ? current->text(ExtensionColumn) : QString();
    MarkURLWithSameExtentionAction->setEnabled(current && !Marked(current) && !extension.isEmpty());
    UnMarkURLWithSameExtentionAction->setEnabled(current && Marked(current) && !extension.isEmpty());
    MarkURLWithSameExtentionAction->setText(InterfaceText(8, 30926).replace("%1", extension));
    UnMarkURLWithSameExtentionAction->setText(InterfaceText(8, 30927).replace("%1", extension));
    // In an empty list both tests are false, so neither action is enabled.
    MarkAllAction->setEnabled(marked < rows);
    UnMarkAllAction->setEnabled(marked > 0);
    CopyURLAction->setEnabled(!selected.isEmpty());
    OpenInBrowserAction->setEnabled(selected.size() == 1);
    StatusPanels[0]->setText(current ? current->text(URLColumn) : InterfaceText(8, 30911));
    StatusPanels[1]->setText(QString::number(marked));
    StatusPanels[1]->setToolTip(InterfaceText(8, 30941).replace("%1", QString::number(marked)));
    StatusPanels[2]->setText(QString::number(rows));
    StatusPanels[2]->setToolTip(InterfaceText(8, 30940).replace("%1", QString::number(rows)));
}

void TCatchURLsForm::CopyURLs()
{
    QString text;
    for (const QTreeWidgetItem* item : ListView->selectedItems())
        text += item->text(URLColumn) + "\r\n";
    // Drops the line break after the last address; those between addresses stay.
    text = text.trimmed();
    if (text.isEmpty())
        return;
    // Announced before the clipboard changes, since the change itself is what the monitor notices.
    if (IgnoreClipboardText)
        IgnoreClipboardText(text);
    QApplication::clipboard()->setText(text);
}

void TCatchURLsForm::OpenInBrowser()
{
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    if (selected.size() != 1)
        return;
    // An address that BrowsableAddress refuses is passed over silently. Accepted ones are already
    // fully encoded, so strict parsing is enough.
    const QString address = BrowsableAddress(selected.first()->text(URLColumn));
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void TCatchURLsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // CountdownSeconds has to be set before the window is shown; a value set later doesn't start
    // the timer by itself.
    if (CountdownSeconds > 0)
        Timer->start();
}

void TCatchURLsForm::CountdownTick()
{
    // Starting from 3, the first three ticks write 3, 2 and 1 after the OK text, and the fourth
    // confirms.
    if (CountdownSeconds >= 1) {
        OkSpeedButton->setText(OkText + " " + QString::number(CountdownSeconds));
        --CountdownSeconds;
        return;
    }
    Timer->stop();
    // Set before done, so that the caller can already tell an automatic confirmation from a click
    // when exec returns.
    ConfirmedByTimer = true;
    done(1);
}

// The focused button's caption is bold; so is OK's while the list or the mirrors box has the focus,
// as Enter there confirms.
void TCatchURLsForm::ShowFocus(const QWidget* focused)
{
    // Both buttons are reset first, then OK is made bold again if needed. When the application
    // loses the focus, focused is null and neither is bold.
    for (QPushButton* button : {OkSpeedButton, CancelSpeedButton})
        SetBold(button, focused == button);
    if (focused == ListView || focused == AsMirrorsCheckBox)
        SetBold(OkSpeedButton, true);
}

void TCatchURLsForm::keyPressEvent(QKeyEvent* event)
{
    // Handled here so that Escape gives 2, like the Cancel button; QDialog's own handling would
    // reject with 0.
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    if (event->key() == Qt::Key_F1) {
        if (ShowHelpContents)
            ShowHelpContents();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Space in the list toggles every selected row: the list itself toggles the current one.
bool TCatchURLsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == AdditionalImage && event->type() == QEvent::MouseButtonRelease) {
        PopupMenu->popup(AdditionalLabel->mapToGlobal(AdditionalLabel->rect().bottomLeft()));
        return true;
    }
    if (watched == ListView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        QList<QTreeWidgetItem*> others = ListView->selectedItems();
        // The list toggles the current row itself when the event reaches it, and a toggle here as
        // well would cancel that out. Each other row flips its own state, so a mixed selection
        // swaps its marks.
        others.removeAll(ListView->currentItem());
        const bool guard = std::exchange(Guard, true);
        for (QTreeWidgetItem* item : others)
            item->setCheckState(MarkColumn, Marked(item) ? Qt::Unchecked : Qt::Checked);
        // Restored before the event goes on, so the list's own toggle of the current row gets
        // through to the itemChanged handler, which then refreshes the counts for all the rows.
        Guard = guard;
    }
    return QDialog::eventFilter(watched, event);
}
