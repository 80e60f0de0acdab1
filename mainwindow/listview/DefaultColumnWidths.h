#pragma once

#include <QStringList>
#include <span>

class QFontMetrics;

// The built-in column widths are pixels for a smaller interface font than this desktop's: they grow with
// the font's average character width, and a column never starts narrower than its header caption or
// the widest of its typical values. Stored widths are the user's own and are not passed here.
namespace DefaultColumnWidths {

// The width the built-in `width` takes for this font; `texts` are the caption and typical values. A column
// that takes the room left over (`autoSized`) keeps its width unless its texts need more.
int Scaled(int width, const QFontMetrics& metrics, const QStringList& texts, bool autoSized = false);
// Every slot of `widths`; `texts` holds the caption and values of slot n at n (missing: none).
void ScaleAll(std::span<int> widths, const QFontMetrics& metrics, const QList<QStringList>& texts,
              const QList<int>& autoSized);

// Narrows the `shrinkable` shown columns (names, addresses, folders) evenly, none below its caption's
// width in `texts`, until the shown columns fit `room`.
void FitInto(std::span<int> widths, std::span<const bool> shown, int room, const QFontMetrics& metrics,
             const QList<QStringList>& texts, const QList<int>& shrinkable);

} // namespace DefaultColumnWidths
