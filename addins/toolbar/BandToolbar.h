#pragma once

#include <QHash>
#include <QToolBar>

#include "platform/BrowserHost.h"
#include "platform/WindowMessages.h"

class CBandSearchBox;
class CDropArea;
class CSpeedGraph;
class QComboBox;
class QMenu;
class QToolButton;

// The toolbar of the band: buttons that start the program, hand it the page or the page's links, open
// the product's pages and switch the program's settings; the search box, category box, drop area and
// speed graph between them. Its message window takes the program's and the other bands' notices.
class CBandToolbar : public QToolBar {
public:
    // `focusChanged` tells the band's site when the search box gains or loses the focus.
    CBandToolbar(QWidget* parent, IWebBrowser2* browser, std::function<void(bool)> focusChanged);
    ~CBandToolbar() override;

    // Refreshes captions, states and pictures of the buttons from the settings.
    void UpdateButtons();
    void Command(int id);
    // A notice of "IE3RKNotify": up to 1000 refreshes the buttons, above feeds the graph.
    void Notice(qint64 code, qint64 value);
    // The band's key translation: the search box's keys while it has the focus, else S_FALSE.
    HRESULT TranslateKey(QKeyEvent* message);
    bool HasFocusInside() const;
    void FocusSearchBox();

    QToolButton* Button(int id) const { return Buttons.value(id); }
    CBandSearchBox* SearchBox() const { return Search; }
    QComboBox* CategoryBox() const { return Category; }
    CDropArea* DropArea() const { return Drop; }
    CSpeedGraph* Graph() const { return SpeedGraph; }
    TWindowHandle NoticeWindow() const { return Window ? Window->Handle() : 0; }
    // The menu a drop-down button opens, filled and checked for the moment.
    QMenu* DropDownMenu(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* AddButton(int id);
    QMenu* BuildMenu(int id);
    void AddMenuItem(QMenu* menu, int id, bool checked = false, bool checkable = false);
    void SetStatusText(const QString& text);
    QString ButtonStatusText(int id) const;
    void AddPage();
    void AddAllLinks();
    void ToggleIntegration();
    void SetSpeed(int mode);
    void RunSearch();

    ComPtr<IWebBrowser2> Browser;
    QHash<int, QToolButton*> Buttons;
    CBandSearchBox* Search = nullptr;
    QComboBox* Category = nullptr;
    CDropArea* Drop = nullptr;
    CSpeedGraph* SpeedGraph = nullptr;
    TMessageWindow* Window = nullptr;
    quint32 NotifyMessage = 0;
};
