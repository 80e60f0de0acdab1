#pragma once

#include "core/Language.h"

#include <QString>

namespace FileInfoTexts {

// An interface text of the current language; empty without one.
inline QString Text(int section, int id)
{
    return Language() ? Language()->GetText(section, id) : QString();
}

} // namespace FileInfoTexts
