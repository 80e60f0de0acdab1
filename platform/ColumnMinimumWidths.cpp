#include "platform/ColumnMinimumWidths.h"

#include <QHeaderView>
#include <algorithm>

namespace {

// The stretched last column takes what the view leaves; raising it there would fight the header's own
// layout at every resize.
bool IsStretched(const QHeaderView& header, int logical)
{
    if (!header.stretchLastSection())
        return false;
    for (int visual = header.count() - 1; visual >= 0; --visual)
        if (!header.isSectionHidden(header.logicalIndex(visual)))
            return header.logicalIndex(visual) == logical;
    return false;
}

} // namespace

void KeepColumnMinimumWidths(QHeaderView* header, const QList<int>& minimums)
{
    if (!header || minimums.isEmpty())
        return;
    // The header's common minimum would hold a narrower column above its own minimum.
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), *std::min_element(minimums.begin(), minimums.end())));
    // A size of 0 is a column being hidden: it keeps its width for when it is shown again.
    const auto raise = [header, minimums](int logical, int, int size) {
        if (logical >= 0 && logical < minimums.size() && size > 0 && size < minimums[logical] &&
            !IsStretched(*header, logical))
            header->resizeSection(logical, minimums[logical]);
    };
    QObject::connect(header, &QHeaderView::sectionResized, header, raise);
    for (int logical = 0; logical < header->count(); ++logical)
        raise(logical, 0, header->sectionSize(logical));
}
