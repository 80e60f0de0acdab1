#pragma once

#include <QPixmap>
#include <QStatusBar>
#include <array>
#include <functional>

class TSectionsPaintBox;

// The main window's status bar: seven panels drawn by the bar itself. Panel 0 (the selected download's
// link, or a summary) takes the width the others leave; 1 is the place of the sections bar, 2 that of the
// speed track bar, 3 to 5 the counts of running, waiting and paused downloads with their pictures, 6 the
// total speed. Clicks and hint requests go to the main window by the panel under the mouse.
class TMainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int PanelCount = 7;
    static constexpr int SectionsPanel = 1;
    static constexpr int TrackBarPanel = 2;
    static constexpr int SpeedPanel = 6;
    // The sections bar's panel while it is shown.
    static constexpr int SectionsPanelWidth = 91;

    explicit TMainStatusBar(QWidget* parent = nullptr);

    // Tag 1: panel 0 shows the selected download's link (drawn as a link).
    int Tag = 0;
    // The word between link and referer in panel 0.
    QString RefererLabel;
    std::array<QString, PanelCount> Hints;
    // Asked just before a hint shows, so that the hints of the counts are current.
    std::function<void()> UpdateHints;
    // A click; the second click of a double click is not another one, so a link opens once.
    std::function<void(const QPoint&)> Clicked;

    QString PanelText(int panel) const { return Texts[panel]; }
    void SetPanelText(int panel, const QString& text);
    int PanelWidth(int panel) const;
    void SetPanelWidth(int panel, int width);
    // The panel's rectangle; panel 0's width is what the others leave.
    QRect PanelRect(int panel) const;
    // The panel under x, -1 beyond the last.
    int PanelAt(int x) const;
    // Where panel 0's text ends.
    int TextEnd() const;
    TSectionsPaintBox* SectionsPaintBox() const { return Sections; }
    // Places the sections bar over its panel and shows or hides it.
    void ShowSectionsBar(bool show);
    // Takes the speed track bar over its panel: 90 pixels wide while shown, none while hidden.
    void ShowTrackBar(QWidget* trackBar, bool show);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::array<QString, PanelCount> Texts;
    std::array<int, PanelCount> Widths;
    std::array<QPixmap, 3> CountPictures;
    TSectionsPaintBox* Sections;
    QWidget* TrackBar = nullptr;
    bool SkipRelease = false;

    void DrawLinkText(QPainter& painter, const QRect& panel);
    void PlaceChildren();
};
