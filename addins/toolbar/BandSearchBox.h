#pragma once

#include <QComboBox>
#include <functional>

#include "addins/toolbar/PortalSearch.h"
#include "platform/Com.h"

class IWebBrowser2;
class QKeyEvent;

// The band's search box: an edit with its own history of the last searches (newest first, kept in the
// registry), automatic completion from that history, and keys taken before the browser sees them.
class CBandSearchBox : public QComboBox {
public:
    static constexpr int MaxHistory = SearchHistory::MaxEntries;
    static constexpr int MaxTextLength = 1024;

    explicit CBandSearchBox(QWidget* parent = nullptr);

    // The key filter of the band: S_OK when the box took the key, S_FALSE when the browser goes on.
    HRESULT TranslateKey(QKeyEvent* message);
    // Moves the text to the top of the history and rewrites the history key.
    void AddToHistory(const QString& text);
    QStringList History() const;

    // Runs on Enter released: the text and the category box's item.
    std::function<void(const QString& text)> SearchRequested;
    // Focus gained (true) or lost by the box's edit.
    std::function<void(bool focus)> FocusChanged;

    // The history key under the current user.
    static QString HistoryKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void LoadHistory();
    void Complete(const QString& typed);

    bool CompletionAllowed = true;
};

// The category box beside the search box: files, programs, archives, music, games.
QComboBox* CreateCategoryBox(QWidget* parent);

// Stops the browser and, for a text that is not empty, navigates it to the search.
void NavigatePortalSearch(IWebBrowser2* browser, const QString& text, int category);
