/*
 * Lays out a one-row bar and turns the user's input in it into two signals. The search button and
 * Enter in the box both send the box's current text through SearchRequested, and the close button
 * sends CloseRequested, so the searching and closing are left to whoever is connected. The panel
 * keeps no data besides what its widgets hold; captions, hints and recent searches are pushed in
 * from outside.
 */
#include "mainwindow/listview/HistoryPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

THistoryPanel::THistoryPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HistoryPanel"));
    setFrameShape(QFrame::StyledPanel);
    CaptionLabel = new QLabel(this);
    CaptionLabel->setObjectName(QStringLiteral("HistoryPanelCaption"));
    // Without this, a caption that looks like markup would be rendered as rich text instead of
    // shown as it is.
    CaptionLabel->setTextFormat(Qt::PlainText);
    SearchComboBox = new QComboBox(this);
    SearchComboBox->setObjectName(QStringLiteral("SearchComboBox"));
    SearchComboBox->setEditable(true);
    // The recent searches come from their own list, not from what Enter would add to the box.
    SearchComboBox->setInsertPolicy(QComboBox::NoInsert);
    SearchComboBox->setMinimumWidth(160);
    SFilesSpeedButton = new QToolButton(this);
    SFilesSpeedButton->setObjectName(QStringLiteral("SFilesSpeedButton"));
    SFilesSpeedButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    CloseHistoryBitBtn = new QToolButton(this);
    CloseHistoryBitBtn->setObjectName(QStringLiteral("CloseHistoryBitBtn"));
    CloseHistoryBitBtn->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    CloseHistoryBitBtn->setFocusPolicy(Qt::NoFocus);
    CloseHistoryBitBtn->setAutoRaise(true);

    // Close button 6 px from the right edge, the search button 10 px left of it, the box 6 px left of that.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 6, 2);
    layout->setSpacing(0);
    // Only the caption has a stretch factor, so it takes the spare width and keeps the other
    // widgets at the right edge.
    layout->addWidget(CaptionLabel, 1);
    layout->addWidget(SearchComboBox);
    layout->addSpacing(6);
    layout->addWidget(SFilesSpeedButton);
    layout->addSpacing(10);
    layout->addWidget(CloseHistoryBitBtn);

    connect(SFilesSpeedButton, &QToolButton::clicked, this, [this] { emit SearchRequested(SearchText()); });
    connect(SearchComboBox->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { emit SearchRequested(SearchText()); });
    connect(CloseHistoryBitBtn, &QToolButton::clicked, this, &THistoryPanel::CloseRequested);
}

void THistoryPanel::SetCaption(const QString& caption)
{
    CaptionLabel->setText(caption);
}

QString THistoryPanel::Caption() const
{
    return CaptionLabel->text();
}

QString THistoryPanel::SearchText() const
{
    return SearchComboBox->currentText();
}

void THistoryPanel::ResetSearch(const QStringList& recent)
{
    // The order matters: SetRecentSearches puts the typed text back, so the box can only be
    // emptied after it.
    SetRecentSearches(recent);
    SearchComboBox->setEditText(QString());
}

void THistoryPanel::SetRecentSearches(const QStringList& recent)
{
    // Clearing and refilling the items also changes the edit text, so what the user has typed is
    // saved first and restored at the end.
    const QString text = SearchComboBox->currentText();
    SearchComboBox->clear();
    SearchComboBox->addItems(recent);
    SearchComboBox->setEditText(text);
}

void THistoryPanel::ApplyTexts(const QString& searchCaption, const QString& closeHint)
{
    SFilesSpeedButton->setText(searchCaption);
    SFilesSpeedButton->setToolTip(searchCaption);
    CloseHistoryBitBtn->setToolTip(closeHint);
}
