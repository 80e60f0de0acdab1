#pragma once

#include <QLatin1String>

// A control made for a window, named as the program knows it, so that the language file, the skins and
// the tests find it by its object name.
template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
