#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "mainwindow/intake/LinkListWindows.h"

class TMainForm;
class TMainFormLinkLists;

// The main window's side of the floating drop basket: it makes the basket at the first tick (unless the
// user hid it), feeds it the running downloads every tick, shows and hides it, and takes what is
// dropped on it.
class TMainFormDropBasket : public QObject, public IDropBasketHost {
    Q_OBJECT
public:
    // The basket comes from the lists' windows; without them there is none.
    TMainFormDropBasket(TMainForm& form, TMainFormLinkLists& lists);
    ~TMainFormDropBasket() override;

    // The main timer's tick.
    void Feed();
    // The basket command: shows a hidden basket, hides a shown one.
    void DropIndicatorExecute();
    // Frees the basket at once (shutdown), writing its placement.
    void Close()
    {
        BasketWindow.reset();
        Retired.clear();
    }
    bool Shown() const { return BasketWindow != nullptr; }
    // The main timer frees the baskets hidden since its last tick.
    void FreeRetired() { Retired.clear(); }
    // A shown basket is made again, so that it takes the current skin.
    void Remake();
    IDropBasket* Basket() const { return BasketWindow.get(); }
    // The first ten running downloads of the download list view, in its order.
    std::vector<TRunningDownload> RunningDownloads() const;

    int TimerSeconds() const override;
    void TakeDroppedText(int kind, const QString& text) override;
    void ShowMinimizeAction() override;
    void BasketClosed() override;
    bool ReuseSiteExplorerForUrl(const QString& url) override;
    bool IsSiteExplorerListView(const QObject* source) const override;
    void SiteExplorerAddUrls() override;
    TBasketLook Look() const override;
    std::vector<TQueuedDownload> QueueSnapshot() const override;
    void RunOnDownload(int id, TBasketCommand command) override;
    QString ActionCaption(const QString& action) const override;
    void NextSpeedMode() override;
    void TemporaryStartStop() override;
    void AddDownloadAction() override;
    void TrayMenuActions(QList<QAction*>& before, QList<QAction*>& after) override;
    bool PreviewMediaDownload(int id, bool checkOnly, QString& caption) override;

private:
    void Create();
    // Hides the basket and frees it once the event that asked has returned.
    void Free();

    ILinkListWindows* Windows() const;
    // The basket's delete: asks first when the options say so; false when the user said no.
    bool AgreesToDelete();
    QIcon StatePicture(int index) const;

    TMainForm& Form;
    TMainFormLinkLists& Lists;
    std::unique_ptr<IDropBasket> BasketWindow;
    // Hidden baskets waiting to be freed.
    std::vector<std::unique_ptr<IDropBasket>> Retired;
    bool Started = false;
};
