#include "platform/ColumnMinimumWidths.h"

#include <QEvent>
#include <QHeaderView>
#include <algorithm>

namespace {

int LastVisibleSection(const QHeaderView& header)
{
    for (int visual = header.count() - 1; visual >= 0; --visual)
        if (!header.isSectionHidden(header.logicalIndex(visual)))
            return header.logicalIndex(visual);
    return -1;
}

// The stretched last column takes what the view leaves: the header narrows it down to the header's common
// minimum, and where the other columns leave no room at all it keeps whatever width it had. Where the
// room is less than the column's own minimum the stretch is switched off and the column takes that
// minimum (the view scrolls); once there is room again the stretch comes back. Only a stretch this keeper
// switched off is switched on again.
class TStretchKeeper : public QObject {
public:
    TStretchKeeper(QHeaderView* header, QList<int> minimums)
        : QObject(header), Header(header), Viewport(header->viewport()), Minimums(std::move(minimums))
    {
        // The viewport has its new width when its own resize arrives, before the header lays out.
        Viewport->installEventFilter(this);
    }

    bool IsStretched(int logical) const
    {
        return Header->stretchLastSection() && LastVisibleSection(*Header) == logical;
    }

    void Check()
    {
        const int last = LastVisibleSection(*Header);
        if (Busy || last < 0 || last >= Minimums.size())
            return;
        Busy = true;
        const int minimum = Minimums[last];
        const int size = Header->sectionSize(last);
        const int room = Header->viewport()->width() - (Header->length() - size);
        if (Held && room > minimum) {
            Held = false;
            Header->setStretchLastSection(true);
        } else if (Header->stretchLastSection() && size > 0 && room < minimum) {
            Held = true;
            Header->setStretchLastSection(false);
            Header->resizeSection(last, minimum);
        }
        Busy = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The viewport's events also come while the header is being destroyed, when it may no longer be
        // asked for anything: only a resize of the viewport noted at the start is looked at.
        if (event->type() == QEvent::Resize && watched == Viewport)
            Check();
        return false;
    }

private:
    QHeaderView* Header;
    QWidget* Viewport;
    QList<int> Minimums;
    bool Held = false;
    bool Busy = false;
};

} // namespace

void KeepColumnMinimumWidths(QHeaderView* header, const QList<int>& minimums)
{
    if (!header || minimums.isEmpty())
        return;
    // The header's common minimum would hold a narrower column above its own minimum.
    header->setMinimumSectionSize(
        std::min(header->minimumSectionSize(), *std::min_element(minimums.begin(), minimums.end())));
    auto* keeper = new TStretchKeeper(header, minimums);
    // A size of 0 is a column being hidden: it keeps its width for when it is shown again. The stretched
    // column is the keeper's: raising it directly would fight the header's own layout at every resize.
    const auto raise = [header, minimums, keeper](int logical, int, int size) {
        if (!keeper->IsStretched(logical) && logical >= 0 && logical < minimums.size() && size > 0 &&
            size < minimums[logical])
            header->resizeSection(logical, minimums[logical]);
        keeper->Check();
    };
    QObject::connect(header, &QHeaderView::sectionResized, header, raise);
    for (int logical = 0; logical < header->count(); ++logical)
        raise(logical, 0, header->sectionSize(logical));
}
