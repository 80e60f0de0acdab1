#include "mainwindow/listview/DefaultColumnWidths.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace DefaultColumnWidths {

namespace {

// The average character width of the font the built-in widths were measured with.
constexpr double kReferenceCharWidth = 5.0;
// Room for the cell's margins, a row picture or the header's sort mark.
constexpr int kCellPadding = 16;
// Room for the margins of a caption that gives way to the other columns.
constexpr int kCaptionPadding = 12;

} // namespace

int Scaled(int width, const QFontMetrics& metrics, const QStringList& texts, bool autoSized)
{
    const double factor = autoSized ? 1.0 : std::max(1.0, metrics.averageCharWidth() / kReferenceCharWidth);
    int result = int(std::lround(width * factor));
    for (const QString& text : texts)
        result = std::max(result, metrics.horizontalAdvance(text) + kCellPadding);
    return result;
}

void ScaleAll(std::span<int> widths, const QFontMetrics& metrics, const QList<QStringList>& texts,
              const QList<int>& autoSized)
{
    for (size_t slot = 0; slot < widths.size(); ++slot)
        widths[slot] =
            Scaled(widths[slot], metrics, texts.value(qsizetype(slot)), autoSized.contains(int(slot)));
}

void FitInto(std::span<int> widths, std::span<const bool> shown, int room, const QFontMetrics& metrics,
             const QList<QStringList>& texts, const QList<int>& shrinkable)
{
    int total = 0;
    for (size_t slot = 0; slot < widths.size(); ++slot)
        total += shown[slot] ? widths[slot] : 0;
    // One pixel at a time from each column that may still give, so that they all give alike.
    bool gave = true;
    while (total > room && gave) {
        gave = false;
        for (int slot : shrinkable) {
            const int least = metrics.horizontalAdvance(texts.value(slot).value(0)) + kCaptionPadding;
            if (total > room && shown[size_t(slot)] && widths[size_t(slot)] > least) {
                --widths[size_t(slot)];
                --total;
                gave = true;
            }
        }
    }
}

} // namespace DefaultColumnWidths
