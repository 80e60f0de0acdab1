#pragma once

#include <QList>
#include <QString>

#include "mainwindow/listview/SectionsPaintBox.h"

class QPoint;
class TDownloadFileData;
class TMainActionList;
class TMainForm;
class TMainStatusBar;

// What the main window's status bar shows and does: the selected download's link and referer (or a
// summary of the selection), the sections bar of a selected running download, the counts of running,
// waiting and paused downloads, the total speed, their hints, and the clicks on the link, the referer and
// the speed panel. The selection is read by download ID from the view; the list is never walked.
class TMainFormStatusBar {
public:
    TMainFormStatusBar(TMainForm& form, TMainActionList& actions, TMainStatusBar& bar);

    // The status update, run by the action list at idle time; the once-a-second parts only when the
    // main timer's second changed since they last ran.
    void Update();
    void UpdateHints();
    void Click(const QPoint& at);
    void DoubleClick(const QPoint& at);
    // Repaints the sections bar when it shows that download.
    void RepaintSectionsIfSelected(int downloadID);
    TSectionsPicture SectionsPicture() const;
    // The hint of panel 0.
    QString StatusHint;

private:
    TMainForm& Form;
    TMainStatusBar& Bar;
    int StatusSecond = -1;
    int SectionsID = 0;

    QString Text(int id) const;
    TDownloadFileData* Selected(int id) const;
    bool ShowsSections(const TDownloadFileData& record) const;
    QString LinkText(const TDownloadFileData& record) const;
    void UpdateForHistory();
    void ShowOneDownload(TDownloadFileData* record);
    void ShowSelectionSummary(const QList<int>& ids);
    void ShowCounts(bool everySecond);
    void ClickOnLink(int x);
};
