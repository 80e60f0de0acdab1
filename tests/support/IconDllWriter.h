#pragma once

// Writes a minimal Windows library that holds nothing but icon resources (RT_ICON and RT_GROUP_ICON in an
// .rsrc section), so that the skin tests get a "skin.dll" without a Windows tool chain. Icon i is one
// 32-bit picture of `side` pixels filled with colours[i].

#include <QByteArray>
#include <QColor>
#include <QList>

QByteArray MakeIconDll(const QList<QColor>& colours, int side);
