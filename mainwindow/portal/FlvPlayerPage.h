#pragma once

#include <QSize>
#include <QString>

// The player page for a downloaded Flash video: the template "playflv.html" of the program folder with
// its placeholders filled, written into the temp folder and opened in the user's browser.

// 853 x 500 for a source link with "&fmt=18", 1280 x 740 for "&fmt=22", else 640 x 380.
QSize FlvPlayerSize(const QString& sourceURL);

// The template with every placeholder replaced. The video's path and the player's and picture's paths
// stand inside script strings (backslashes doubled, quotes and markup characters as script escapes); the
// script's own address and the title stand in the page's markup (escaped for HTML, which also keeps them
// harmless inside a script string).
QString FillFlvPlayerPage(const QString& pageTemplate, const QString& programFolder, const QString& videoPath,
                          const QString& title, int width, int height);

// A value for a script string literal of the page: its backslashes doubled and the characters that could
// end the string or the script written as "\xNN".
QString FlvScriptValue(const QString& value);
// A value for the page's markup: "&", "<", ">", quotes and backslashes as character references.
QString FlvMarkupValue(const QString& value);
