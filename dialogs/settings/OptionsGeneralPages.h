#pragma once

class TOptionsForm;
class QWidget;

// The general page (start at login, tray icon, drop basket), the interface page (which windows open,
// confirmations, sizes in bytes, splash window) and the events page (new downloads' place, sorting, the
// unread mark, tray balloons).
void BuildGeneralPage(TOptionsForm& form, QWidget* sheet);
void BuildInterfacePage(TOptionsForm& form, QWidget* sheet);
void BuildEventsPage(TOptionsForm& form, QWidget* sheet);
