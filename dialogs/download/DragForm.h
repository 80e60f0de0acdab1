#pragma once

#include <QIcon>
#include <QPointer>
#include <QStyle>
#include <QWidget>
#include <memory>
#include <vector>

#include "mainwindow/intake/LinkListWindows.h"

class QMenu;
class TLinkDropTarget;
struct TDragDropInfo;

// The floating drop basket: a small translucent window on top of every other that takes links, text and
// HTML dropped on it, shows the speed scale, a thin progress line for each of up to ten running downloads
// and a column of two buttons, and fades to more opaque while the pointer is over its graph.
class TLinkDragDropForm : public QWidget, public IDropBasket {
    Q_OBJECT
public:
    static constexpr int MaxLines = 10;
    static constexpr int LineHeight = 6;

    explicit TLinkDragDropForm(IDropBasketHost& host);
    ~TLinkDragDropForm() override;

    void Redraw(const std::vector<TRunningDownload>& running, int scale) override;
    QWidget* Window() override { return this; }
    void ResizeForLines(bool force);
    void ApplyLanguageTexts();

    // The pointer entered the graph: fade in (with highlight on).
    void FadeIn();
    // At a redraw: fade back once the pointer left and a second has passed since the fade-in.
    void FadeOutCheck();
    int Alpha() const { return CurrentAlpha; }
    int NormalAlpha() const { return Opacity * 255 / 100; }
    void SetOpacity(int percent);

    // Whether a window frame at this place lies within the snapping distance of an edge of the area, and
    // where it goes then.
    static QPoint SnappedToEdges(const QRect& frame, const QRect& area);
    static constexpr int SnapDistance = 7;

    // The hint of a line (0 the first).
    QString LineHint(int line) const;
    // The line at this point of the window, -1 when none.
    int LineAt(const QPoint& at) const;
    int LineCount() const { return Lines; }
    int GraphHeight() const { return GraphHeightValue; }
    int ButtonsWidth() const { return ButtonsWidthValue; }

    QMenu* BasketPopupMenu = nullptr;
    QMenu* DownloadPopupMenu = nullptr;
    QMenu* StartDownloadsPopupMenu = nullptr;
    // Fills the download menu for a line (0 the first); false when there is no such line.
    bool PrepareDownloadMenu(int line);
    void FillStartMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Drags of the site explorer's entries, ahead of the link drop target.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RestorePlacement();
    void StorePlacement();
    void BuildMenus();
    void BuildDownloadMenu();
    // The button column's button at this point above the lines: 0 top, 1 bottom, -1 none.
    int ButtonAt(const QPoint& at) const;
    QImage GraphPicture() const;
    void Dropped(const TDragDropInfo& info);
    bool InGraph(const QPoint& at) const;
    void Fade(int target);
    // What is painted in the button face colour is see-through: the window's mask leaves it out.
    void UpdateMask();
    void Paint(class QPainter& painter);
    void PaintGraph(QPainter& painter);
    void PaintButtons(QPainter& painter);
    void PaintLines(QPainter& painter);

    IDropBasketHost& Host;
    std::unique_ptr<TLinkDropTarget> DropTarget;
    TBasketLook Look;
    bool DragFromExplorer = false;
    std::vector<TRunningDownload> Running;
    int Scale = 5120;
    int Opacity = 60;
    int CurrentAlpha = 0;
    int FadedAlpha = -1;
    int FadeInSecond = 0;
    bool Highlight = true;
    bool ShowLines = true;
    int Lines = 0;
    int GraphHeightValue = 0;
    int ButtonsWidthValue = 17;
    int HoveredLine = -1;
    int HoveredButton = -1;
    // The style's pictures for buttons without a skin picture, loaded once for the style in use: the
    // basket paints twice a second.
    QPointer<QStyle> ButtonIconsStyle;
    QIcon StyleButtonIcons[2];
    bool FirstHint = true;
    QString HintPrefix, SizeWord;
    QMenu* OptionsMenu = nullptr;
    QAction* AutoSHMenuItem = nullptr;
    QAction* HighLightMenuItem = nullptr;
    QAction* HideLinesMenuItem = nullptr;
    QAction* ShowBMenuItem = nullptr;
    QAction* NormalizeSizeMenuItem = nullptr;
    QMenu* TranslucentMenuItem = nullptr;
    QAction* DownloadNameMenuItem = nullptr;
    QAction* SheduleMenuItem = nullptr;
    QAction* PreviewMenuItem = nullptr;
    QList<QPair<QAction*, QString>> CaptionedItems; // download-menu items and the action they are named by
};
