/*
 * Lays out the search row above the web view and passes the user's wishes on as two signals,
 * SearchRequested and CloseRequested, which carry no data; the receiver reads the query and scope
 * from the public widgets. Focus events of the search widgets run through eventFilter to
 * MarkSearchDefault, which moves the default mark on and off the search button. BuildSearchRow
 * needs PortalTopPanel and its row layout, so the constructor makes these first.
 */
#include "mainwindow/portal/PortalPane.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "mainwindow/portal/WebBrowser.h"

TPortalPane::TPortalPane(int buttonSize, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PortalPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PortalTopPanel = new QFrame(this);
    PortalTopPanel->setObjectName(QStringLiteral("PortalTopPanel"));
    PortalTopPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The fixed height has to include the frame on both edges: a button size of 24 with a frame 1
    // wide gives 24 + 5 + 2 = 31.
    PortalTopPanel->setFixedHeight(buttonSize + 5 + 2 * PortalTopPanel->frameWidth());
    PortalTopPanel->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(PortalTopPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    PortalToolBar = new QToolBar(PortalTopPanel);
    PortalToolBar->setObjectName(QStringLiteral("PortalToolBar"));
    PortalToolBar->setMovable(false);
    PortalToolBar->setFloatable(false);
    PortalToolBar->setIconSize(QSize(buttonSize, buttonSize));
    PortalToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    row->addWidget(PortalToolBar);
    row->addStretch(1);
    BuildSearchRow(row);
    PortalBrowser = new TWebBrowser(this);
    layout->addWidget(PortalTopPanel);
    // The stretch of 1 gives the browser all the height that the fixed top row leaves.
    layout->addWidget(PortalBrowser, 1);
}

// From the right edge: close 8 pixels in, search 10 left of it, the scope box 8 left of that, the search
// box 8 left of the scope box, and the caption of the search menu 5 left of the search box.
void TPortalPane::BuildSearchRow(QHBoxLayout* row)
{
    SearchLabel = new QLabel(PortalTopPanel);
    SearchLabel->setObjectName(QStringLiteral("PortalSearchLabel"));
    PortalSearchComboBox = new QComboBox(PortalTopPanel);
    PortalSearchComboBox->setObjectName(QStringLiteral("PortalSearchComboBox"));
    PortalSearchComboBox->setEditable(true);
    // Enter must not add the typed text to the list by itself; the entries come from
    // SetSearchEntries.
    PortalSearchComboBox->setInsertPolicy(QComboBox::NoInsert);
    PortalSearchComboBox->setFixedWidth(140);
    PortalScopeComboBox = new QComboBox(PortalTopPanel);
    PortalScopeComboBox->setObjectName(QStringLiteral("PortalScopeComboBox"));
    PortalScopeComboBox->setFixedWidth(75);
    PortalSearchButton = new QPushButton(PortalTopPanel);
    PortalSearchButton->setObjectName(QStringLiteral("PortalSearchButton"));
    PortalSearchButton->setFixedWidth(80);
    PortalCloseButton = new QToolButton(PortalTopPanel);
    PortalCloseButton->setObjectName(QStringLiteral("PortalCloseButton"));
    PortalCloseButton->setFixedWidth(23);
    // Without focus on click, closing does not take the focus from the search row and so does not
    // disturb the default mark.
    PortalCloseButton->setFocusPolicy(Qt::NoFocus);
    PortalCloseButton->setAutoRaise(true);
    PortalCloseButton->setText(QStringLiteral("x"));
    row->addWidget(SearchLabel, 0, Qt::AlignBottom);
    row->addSpacing(5);
    row->addWidget(PortalSearchComboBox, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(PortalScopeComboBox, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(PortalSearchButton, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(PortalCloseButton, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    for (QWidget* part :
         {(QWidget*)PortalSearchComboBox, (QWidget*)PortalScopeComboBox, (QWidget*)PortalSearchButton})
        part->installEventFilter(this);
    // The editor inside the box is a widget of its own, and a filter on the box does not see
    // events sent to the editor. It exists because setEditable(true) ran earlier; before that,
    // lineEdit() would be null.
    PortalSearchComboBox->lineEdit()->installEventFilter(this);
    connect(PortalSearchComboBox->lineEdit(), &QLineEdit::returnPressed, this, &TPortalPane::SearchRequested);
    connect(PortalSearchButton, &QPushButton::clicked, this, &TPortalPane::SearchRequested);
    connect(PortalCloseButton, &QToolButton::clicked, this, &TPortalPane::CloseRequested);
}

void TPortalPane::SetSearchEntries(const QStringList& queries)
{
    // Clearing an editable box also clears its edit text, so what the user is typing is saved here
    // and put back at the end.
    const QString typed = PortalSearchComboBox->currentText();
    PortalSearchComboBox->clear();
    PortalSearchComboBox->addItems(queries);
    // Adding items to an empty box selects the first one and shows its text. The selection is
    // dropped before the typed text returns, since changing the index afterwards would overwrite
    // it.
    PortalSearchComboBox->setCurrentIndex(-1);
    PortalSearchComboBox->setEditText(typed);
    // With nothing to choose the box shows no drop-down button.
    PortalSearchComboBox->setStyleSheet(
        queries.isEmpty() ? QStringLiteral("QComboBox::drop-down { width: 0px; }") : QString());
}

bool TPortalPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        MarkSearchDefault(true);
    else if (event->type() == QEvent::FocusOut)
        MarkSearchDefault(false);
    // The events are watched, not consumed, so the widgets still get their focus handling. A move
    // from the search box to the scope box sends FocusOut and then FocusIn, which leaves the mark
    // on.
    return QWidget::eventFilter(watched, event);
}

void TPortalPane::MarkSearchDefault(bool on)
{
    // Changing a copy of the current font keeps its family and size.
    QFont font = PortalSearchButton->font();
    font.setBold(on);
    PortalSearchButton->setFont(font);
    PortalSearchButton->setDefault(on);
}
