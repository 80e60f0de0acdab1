#pragma once

#include <QString>
#include <utility>

// The text ids (section OtherForms) of the caption and hint that offer to open a finished file, by the
// kind of file: programs run, media play (no hint: 0), the rest opens.
std::pair<int, int> OpenActionTexts(const QString& fileName);
