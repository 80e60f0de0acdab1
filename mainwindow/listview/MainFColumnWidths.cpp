// The download list's and the history's columns with their built-in widths: wide enough for this font.
#include "mainwindow/MainF.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTableView>
#include <algorithm>
#include <array>
#include <functional>

#include "core/ColumnLayouts.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "mainwindow/listview/DefaultColumnWidths.h"
#include "mainwindow/listview/DownloadListFormat.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/listview/HistoryListModel.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

using namespace DownloadListFormat;

// The columns that take the room left over.
constexpr int kListDescription = 10;
constexpr int kHistoryURL = 1;
constexpr int kHistoryDescription = 6;
// The view may still narrow by its frame after it first shows, and the stretched last column reaches a
// pixel past its width.
constexpr int kStretchSlack = 8;

// Typical values of the columns, as wide as they commonly get.
const QString LargeSize()
{
    return FormatSize(1073731000, false);
}
const QString LongTime()
{
    return QStringLiteral("99:59:59");
}
const QString LateDate()
{
    return DateText(46384.999);
}

// Widths the user never changed are the built-in ones (also when a first start stored them).
bool IsBuiltIn(std::span<const int> widths, const ColumnLayouts::TWidthsLayout& layout)
{
    return std::equal(widths.begin(), widths.end(), layout.Defaults.begin(), layout.Defaults.end());
}

// Runs once, when the widget first gets a width of its own (the window is laid out by then).
class TOnFirstWidth : public QObject {
public:
    TOnFirstWidth(QWidget* target, std::function<void(int width)> run) : QObject(target), Run(std::move(run))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = static_cast<QWidget*>(watched);
        const bool sized = event->type() == QEvent::Resize || event->type() == QEvent::Show;
        if (sized && widget->isVisible() && widget->width() > 0) {
            Run(widget->width());
            deleteLater();
            widget->removeEventFilter(this);
        }
        return false;
    }

private:
    std::function<void(int width)> Run;
};

} // namespace

void TMainForm::ScaleDefaultColumns()
{
    const QFontMetrics metrics(ListView->font());
    const auto caption = [this](int id) { return InterfaceText(lsMainForm, id); };
    if (IsBuiltIn(OptionsObject->ListColumnWidth, ColumnLayouts::ListWidths)) {
        // The steady states with their share; the passing ones (stopping, connecting) may be cut.
        QStringList states;
        for (int id : {13021, 13023, 13024, 13025, 13027})
            states << "100% " + InterfaceText(lsGeneralMessages, id);
        QList<QStringList> texts;
        for (int key = 0; key < 11; ++key)
            texts << QStringList{caption(12011 + key)};
        texts[1] << states;
        texts[2] << LargeSize();
        texts[3] << LargeSize();
        texts[4] << LongTime();
        texts[5] << SpeedText(10239990, false);
        texts[6] << LongTime();
        texts[7] << LateDate();
        DefaultColumnWidths::ScaleAll(OptionsObject->ListColumnWidth, metrics, texts, {kListDescription});
        ListView->SetupListColumns();
    }
    if (IsBuiltIn(OptionsObject->HistoryColumnWidth, ColumnLayouts::HistoryWidths)) {
        static const int captions[] = {12011, 12019, 12018, 12022, 12013, 12023, 12021};
        QList<QStringList> texts;
        for (int id : captions)
            texts << QStringList{caption(id)};
        texts[2] << LateDate();
        texts[3] << LateDate();
        texts[4] << LargeSize();
        DefaultColumnWidths::ScaleAll(OptionsObject->HistoryColumnWidth, metrics, texts,
                                      {kHistoryURL, kHistoryDescription});
        // The history shows every column at first: where they do not fit, its free texts give way to the
        // fixed ones once the view has its width.
        new TOnFirstWidth(HistoryView->viewport(), [this, metrics, texts](int room) {
            std::array<bool, 7> shown{};
            for (size_t tag = 0; tag < shown.size(); ++tag)
                shown[tag] = tag == 0 || OptionsObject->HistoryColumnVisible[tag];
            DefaultColumnWidths::FitInto(OptionsObject->HistoryColumnWidth, shown, room - kStretchSlack,
                                         metrics, texts, {0, kHistoryURL, 5, kHistoryDescription});
            SetupHistoryColumns();
        });
        SetupHistoryColumns();
    }
}
