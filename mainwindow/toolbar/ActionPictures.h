#pragma once

#include <QString>

// Which picture of the skin's action strips ("tb_btn.bmp" and its disabled, hot and menu companions) an
// action shows. The strips grew over the skin format's versions: older skins with 39 pictures or fewer
// put the newer commands on the pictures of related ones.
namespace ActionPictures {

// The picture in a strip of `count` pictures; -1: the action has none of its own. A picture past the
// strip's end is none as well (the caller checks).
int ForAction(const QString& action, int count);
// The picture a checkable action shows while checked; -1: the same as unchecked.
int ForCheckedAction(const QString& action, int count);
// The scheduler's picture while a scheduled start runs.
int ForScheduledStart();
// The picture in the menu strips of a menu item whose action shows `actionPicture`; -1: none.
int MenuPicture(int actionPicture);
// The speed-mode button's picture for mode 0 to 4.
int ForSpeedMode(int mode, int count);
// The mode actions' own pictures (the manual mode's differs from the button's).
int ForModeAction(int mode, int count);
// The max-downloads button's picture for a limit of 1 to 10: one of the ten numbered pictures at the end.
int ForDownloadLimit(int limit, int count);

} // namespace ActionPictures
