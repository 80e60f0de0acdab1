/*
 * Builds the band's row of buttons and controls from one table and turns clicks, menu items and
 * notices into actions. Clicks and menu choices both end in Command, which navigates the browser,
 * hands links to the program through a COM object, or changes a stored setting. The settings live
 * in the registry, not in the toolbar: UpdateButtons and DropDownMenu read them afresh, so a
 * change made by another process shows at the next refresh or menu opening. Notices arrive through
 * a hidden message window and either refresh the buttons or feed the speed graph.
 */
#include "addins/toolbar/BandToolbar.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "addins/common/AddinClasses.h"
#include "addins/toolbar/BandPages.h"
#include "addins/toolbar/BandSearchBox.h"
#include "addins/toolbar/BandSettings.h"
#include "addins/toolbar/BandTexts.h"
#include "addins/toolbar/DropArea.h"
#include "addins/toolbar/SpeedGraph.h"
#include "addins/toolbar/ToolBandIds.h"
#include "platform/Shell.h"

namespace {

// A button of the toolbar in its place; a placeholder (no picture) holds one of the child controls.
struct TButtonEntry {
    // The command sent by a click, the key in Buttons and the text id of the tooltip, all in one.
    int Id;
    QStyle::StandardPixmap Picture;
    int Caption; // text id of the caption shown when captions are on; 0: none
    bool DropDown;
};

constexpr QStyle::StandardPixmap NoPicture = QStyle::SP_CustomBase;
constexpr int Separator = 0;

// The order here is the order on the screen. AddButton finds its row again by id, so a button's id
// must occur only once.
const TButtonEntry Layout[] = {
    {cmdLaunch, QStyle::SP_ComputerIcon, BandTexts::LaunchCaption, false},
    {cmdAddPage, QStyle::SP_ArrowDown, BandTexts::AddCaption, false},
    {cmdAddAllLinks, QStyle::SP_FileDialogListView, 0, false},
    {cmdHome, QStyle::SP_DirHomeIcon, 0, true},
    {cmdIntegration, QStyle::SP_DialogYesButton, 0, true},
    {Separator, NoPicture, 0, false},
    {cmdDropAreaPlace, NoPicture, 0, false},
    {Separator, NoPicture, 0, false},
    {cmdCategoryPlace, NoPicture, 0, false},
    {cmdSearchBoxPlace, NoPicture, 0, false},
    {cmdSearch, QStyle::SP_FileDialogContentsView, BandTexts::SearchCaption, false},
    {Separator, NoPicture, 0, false},
    {cmdSpeedMode, QStyle::SP_MediaSeekForward, 0, true},
    {Separator, NoPicture, 0, false},
    {cmdGraphPlace, NoPicture, 0, false},
};

// The speed button shows the mode's picture, the integration button whether integration is on.
const QStyle::StandardPixmap SpeedPictures[BandSettings::SpeedModeCount] = {
    QStyle::SP_MediaSeekForward, QStyle::SP_MediaPlay, QStyle::SP_MediaSeekBackward, QStyle::SP_BrowserReload,
    QStyle::SP_FileDialogDetailedView};
constexpr QStyle::StandardPixmap IntegrationOff = QStyle::SP_DialogNoButton;

// Greyed while the program is not installed.
bool NeedsProgram(int id)
{
    return id == cmdIntegration || id == cmdLaunch || id == cmdAddPage || id == cmdAddAllLinks ||
           id == cmdSpeedMode;
}

// The position in this list is the stored speed mode: cmdSpeedLow stands at index 2 and stores 2.
// The order must therefore match SpeedPictures.
const QList<int> SpeedCommands = {cmdSpeedMaximum, cmdSpeedMedium, cmdSpeedLow, cmdSpeedAutomatic,
                                  cmdSpeedAdjustable};

QString MainPart(int id)
{
    return BandTexts::Text(id);
}

ComPtr<IMoveURL> CreateMover()
{
    ComPtr<IMoveURL> mover;
    const TIID clsid = CLSIDFromProgID(QString::fromLatin1(KVIE::ProgID_MoveURL));
    // The pointer is empty when the class is not registered or cannot be created, and the callers
    // then hand over nothing.
    if (clsid.isNull() || FAILED(CoCreateInstance(clsid, nullptr, IMoveURL::IID, mover.PutVoid())))
        mover.Reset();
    return mover;
}

// Pairs of link address and link text of the page's "a" elements.
QVariantList PageLinks(IWebBrowser2* browser)
{
    QVariantList links;
    ComPtr<IDispatch> document;
    ComPtr<IHTMLDocument2> html;
    ComPtr<IHTMLElementCollection> all, anchors;
    // Each step needs the pointer of the one before, so the chain stops at the first failure. The
    // null tests catch calls that succeed without giving an object. A document that is not HTML
    // fails at QueryInterface and yields an empty list.
    if (FAILED(browser->get_Document(document.Put())) || !document ||
        FAILED(document->QueryInterface(IHTMLDocument2::IID, html.PutVoid())) ||
        FAILED(html->get_all(all.Put())) || !all || FAILED(all->tags(QStringLiteral("a"), anchors.Put())) ||
        !anchors)
        return links;
    // Stays 0 when the length cannot be read, so the loop does not run.
    qint32 length = 0;
    anchors->get_length(&length);
    for (qint32 i = 0; i < length; ++i) {
        ComPtr<IUnknown> item;
        ComPtr<IHTMLAnchorElement> anchor;
        ComPtr<IHTMLElement> element;
        QString href, text;
        if (SUCCEEDED(anchors->item(i, item.Put())) && item) {
            if (SUCCEEDED(item->QueryInterface(IHTMLAnchorElement::IID, anchor.PutVoid())))
                anchor->get_href(&href);
            if (SUCCEEDED(item->QueryInterface(IHTMLElement::IID, element.PutVoid())))
                element->get_innerText(&text);
        }
        // Both strings are added even when a query failed and left them empty, which keeps the
        // list in pairs: link i has its address at 2 * i and its text at 2 * i + 1.
        links << href << text;
    }
    return links;
}

} // namespace

// The order of the steps matters: the loop creates the search and category boxes before the
// callbacks use them, the message window exists before its handle is published, and UpdateButtons
// comes last because AddButton leaves the buttons without icon and text.
CBandToolbar::CBandToolbar(QWidget* parent, IWebBrowser2* browser, std::function<void(bool)> focusChanged)
    : QToolBar(parent), Browser(browser)
{
    setObjectName(QStringLiteral("BandToolBarCtrl"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    for (const TButtonEntry& entry : Layout) {
        if (entry.Id == Separator)
            addSeparator();
        else if (entry.Id == cmdDropAreaPlace)
            addWidget(Drop = new CDropArea(this));
        else if (entry.Id == cmdCategoryPlace)
            addWidget(Category = CreateCategoryBox(this));
        else if (entry.Id == cmdSearchBoxPlace)
            addWidget(Search = new CBandSearchBox(this));
        else if (entry.Id == cmdGraphPlace)
            addWidget(SpeedGraph = new CSpeedGraph(this));
        else
            AddButton(entry.Id);
    }
    Search->FocusChanged = std::move(focusChanged);
    Search->SearchRequested = [this](const QString& text) {
        // The category is read when the search runs, not when the callback is set.
        NavigatePortalSearch(Browser.Get(), text, Category->currentIndex());
    };
    NotifyMessage = RegisterWindowMessage(QStringLiteral("IE3RKNotify"));
    Window = new TMessageWindow(QStringLiteral("BandToolBarCtrl"), QString(), 0, this);
    Window->SetWindowProc([this](quint32 message, qint64 wParam, qint64 lParam) -> qint64 {
        // A failed registration leaves NotifyMessage at 0; without the second test, message 0
        // would then pass as a notice.
        if (message == NotifyMessage && NotifyMessage != 0)
            Notice(wParam, lParam);
        return 0;
    });
    // From here on the other bands can find this window in the shared list and post their notices
    // to it.
    BandSettings::RegisterToolbarHandle(Window->Handle());
    UpdateButtons();
}

CBandToolbar::~CBandToolbar() = default;

QToolButton* CBandToolbar::AddButton(int id)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("Button%1").arg(id));
    button->setAutoRaise(true);
    button->setMinimumSize(23, 22);
    // The filter reports the mouse entering the button, for the browser's status text.
    button->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, [this, id] { Command(id); });
    // The result is used unchecked, so `id` must be in Layout; the constructor passes only ids
    // taken from there.
    const auto entry =
        std::find_if(std::begin(Layout), std::end(Layout), [id](auto& e) { return e.Id == id; });
    if (entry->DropDown) {
        // In this mode the arrow opens the menu while the button's face still sends clicked: a
        // click on the speed button steps to the next mode instead of opening the list.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMenu(BuildMenu(id));
    }
    addWidget(button);
    Buttons.insert(id, button);
    return button;
}

void CBandToolbar::UpdateButtons()
{
    // Comes first so that the captions and tooltips set below are already in the new language.
    BandTexts::Reload();
    const bool captions = BandSettings::GetButtonCaptions() == BandSettings::CaptionsOn;
    const bool installed = BandSettings::IsProgramInstalled();
    // Keeps the index inside SpeedPictures: a stored 9 shows picture 4, a stored -1 picture 0. The
    // setting itself is not changed.
    const int mode = qBound(0, BandSettings::GetSpeedMode(), BandSettings::SpeedModeCount - 1);
    for (const TButtonEntry& entry : Layout) {
        QToolButton* button = Buttons.value(entry.Id);
        // Separators and the places of child controls have no entry in Buttons.
        if (!button)
            continue;
        button->setEnabled(!NeedsProgram(entry.Id) || installed);
        QStyle::StandardPixmap picture = entry.Picture;
        if (entry.Id == cmdIntegration && !BandSettings::GetIEIntegration())
            picture = IntegrationOff;
        else if (entry.Id == cmdSpeedMode)
            picture = SpeedPictures[mode];
        button->setIcon(style()->standardIcon(picture));
        // The integration button stays a bare icon even when captions are on.
        const bool showCaption = captions && entry.Id != cmdIntegration;
        button->setText(showCaption && entry.Caption ? BandTexts::Text(entry.Caption) : QString());
        button->setToolButtonStyle(showCaption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        button->setToolTip(ButtonStatusText(entry.Id));
    }
    if (Drop)
        Drop->setToolTip(BandTexts::Text(BandTexts::DropAreaHint));
    if (SpeedGraph)
        SpeedGraph->setToolTip(BandTexts::Text(BandTexts::GraphHint));
    // Captions change the buttons' widths: the toolbar lays its controls out again.
    layout()->invalidate();
    adjustSize();
}

QString CBandToolbar::ButtonStatusText(int id) const
{
    // The speed button's text depends on the current mode: mode 2 reads text cmdSpeedText + 2.
    if (id == cmdSpeedMode)
        return MainPart(cmdSpeedText + BandSettings::GetSpeedMode());
    return MainPart(id);
}

void CBandToolbar::SetStatusText(const QString& text)
{
    if (Browser)
        Browser->put_StatusText(text);
}

QMenu* CBandToolbar::BuildMenu(int id)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("Menu%1").arg(id));
    // The menu is empty until it is about to open; filling it then makes its check marks show the
    // settings of that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, id] { DropDownMenu(id); });
    connect(menu, &QMenu::hovered, this,
            [this](QAction* action) { SetStatusText(BandTexts::Help(action->data().toInt())); });
    return menu;
}

void CBandToolbar::AddMenuItem(QMenu* menu, int id, bool checked, bool checkable)
{
    QAction* action = menu->addAction(MainPart(id));
    action->setObjectName(QStringLiteral("Item%1").arg(id));
    action->setData(id);
    action->setCheckable(checkable);
    action->setChecked(checked);
    // The check mark is display only: Command reads the setting again, and the next opening builds
    // the item anew.
    connect(action, &QAction::triggered, this, [this, id] { Command(id); });
}

QMenu* CBandToolbar::DropDownMenu(int id)
{
    QToolButton* button = Buttons.value(id);
    QMenu* menu = button ? button->menu() : nullptr;
    if (!menu)
        return nullptr;
    // Removes the items of the last opening, which would otherwise pile up.
    menu->clear();
    if (id == cmdIntegration) {
        AddMenuItem(menu, cmdIntegrationMenu, BandSettings::GetIEIntegration(), true);
        AddMenuItem(menu, cmdClipboard, BandSettings::GetClipboardMonitoring(), true);
        AddMenuItem(menu, cmdCaptions, BandSettings::GetButtonCaptions() == BandSettings::CaptionsOn, true);
    } else if (id == cmdSpeedMode) {
        const int mode = BandSettings::GetSpeedMode();
        // A stored mode outside 0 to 4 leaves all five items unchecked.
        for (int i = 0; i < SpeedCommands.size(); ++i)
            AddMenuItem(menu, SpeedCommands[i], i == mode, true);
    } else {
        AddMenuItem(menu, cmdHomeMenu);
        AddMenuItem(menu, cmdPortal);
    }
    return menu;
}

void CBandToolbar::Command(int id)
{
    switch (id) {
    case cmdLaunch: {
        const QString program = BandSettings::ProgramFile();
        // An empty path, or one whose file is gone, starts nothing.
        if (QFileInfo(program).isFile())
            ShellStartProgram(program, {});
        break;
    }
    case cmdAddPage:
        AddPage();
        break;
    case cmdAddAllLinks:
        AddAllLinks();
        break;
    case cmdHome:
    case cmdHomeMenu:
        if (Browser)
            Browser->Navigate(BandPages::Home());
        break;
    case cmdPortal:
        if (Browser)
            Browser->Navigate(BandPages::Portal());
        break;
    case cmdIntegration:
    // The button's face and its menu item do the same.
    case cmdIntegrationMenu:
        ToggleIntegration();
        break;
    case cmdCaptions:
        // The stored values are 1 for on and 2 for off, so the switch picks between the constants
        // instead of negating.
        BandSettings::SetButtonCaptions(BandSettings::GetButtonCaptions() == BandSettings::CaptionsOn
                                            ? BandSettings::CaptionsOff
                                            : BandSettings::CaptionsOn);
        UpdateButtons();
        break;
    case cmdClipboard:
        BandSettings::SetClipboardMonitoring(!BandSettings::GetClipboardMonitoring());
        // Only the program is told: no button shows this setting, and the menu reads it whenever
        // it opens.
        BandSettings::NotifyProgramSettingsChanged();
        break;
    case cmdSpeedMode: {
        const int mode = BandSettings::GetSpeedMode();
        // Steps through the modes in a circle: 3 goes to 4, and 4 back to 0. A stored number
        // outside the range is written back as it is.
        if (mode >= 0 && mode < BandSettings::SpeedModeCount)
            SetSpeed((mode + 1) % BandSettings::SpeedModeCount);
        else
            SetSpeed(mode);
        break;
    }
    case cmdSearch:
        RunSearch();
        break;
    default:
        // The menu's speed commands arrive here and their index becomes the mode; an unknown id
        // does nothing.
        if (SpeedCommands.contains(id))
            SetSpeed(int(SpeedCommands.indexOf(id)));
        break;
    }
}

void CBandToolbar::AddPage()
{
    QString page;
    if (!Browser || FAILED(Browser->get_LocationURL(&page)) || page.isEmpty())
        return;
    if (ComPtr<IMoveURL> mover = CreateMover())
        mover->AddURL(page, page);
}

void CBandToolbar::AddAllLinks()
{
    if (!Browser)
        return;
    const QVariantList links = PageLinks(Browser.Get());
    if (links.isEmpty())
        return;
    QString page;
    // The result is not checked: if the address cannot be read, the links still go out with an
    // empty page.
    Browser->get_LocationURL(&page);
    if (ComPtr<IMoveURL> mover = CreateMover())
        mover->AddURLs(links, page);
}

void CBandToolbar::ToggleIntegration()
{
    // The value must be stored before the notice goes out, because the notice carries no value and
    // its receivers read the registry.
    BandSettings::SetIEIntegration(!BandSettings::GetIEIntegration());
    // A running program relays the change to every band, this one included.
    if (!BandSettings::NotifySettingsChanged(NoticeWindow()))
        UpdateButtons();
}

void CBandToolbar::SetSpeed(int mode)
{
    BandSettings::SetSpeedMode(mode);
    BandSettings::NotifySettingsChanged(NoticeWindow());
    // Refreshes at once, whoever took the notice; one relayed back to this band only repeats the
    // refresh.
    UpdateButtons();
}

void CBandToolbar::RunSearch()
{
    // The text is cut once, before both uses, so the history holds exactly what was searched for.
    const QString text = Search->currentText().left(CBandSearchBox::MaxTextLength);
    NavigatePortalSearch(Browser.Get(), text, Category->currentIndex());
    Search->AddToHistory(text);
}

void CBandToolbar::Notice(qint64 code, qint64 value)
{
    // The comparison is strict: SampleCode itself still refreshes the buttons, as does the
    // settings notice with code 100.
    if (code > CSpeedGraph::SampleCode)
        SpeedGraph->AddSample(code, value);
    else
        UpdateButtons();
}

HRESULT CBandToolbar::TranslateKey(QKeyEvent* message)
{
    QWidget* focus = QApplication::focusWidget();
    // The focus may lie on the box itself or on a child such as its edit, so both are tested. With
    // the focus elsewhere the browser keeps the key.
    if (focus && (focus == Search || Search->isAncestorOf(focus)))
        return Search->TranslateKey(message);
    return S_FALSE;
}

bool CBandToolbar::HasFocusInside() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus);
}

void CBandToolbar::FocusSearchBox()
{
    Search->setFocus(Qt::OtherFocusReason);
}

bool CBandToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter)
        for (auto it = Buttons.cbegin(); it != Buttons.cend(); ++it)
            if (it.value() == watched)
                SetStatusText(ButtonStatusText(it.key()));
    // The event is only watched, never consumed here, so the button still gets its hover effect.
    return QToolBar::eventFilter(watched, event);
}
