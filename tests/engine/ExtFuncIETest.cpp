/*
 * Tests how cookies, selected text and the page address are fetched from open browser windows,
 * using an in-memory window list instead of real ones. The fixture installs that list through a
 * TServiceScope, and the functions under test then walk it by Count and Item, from window to
 * document to links. Tests fill the list with pages, folder windows and null items, and the order
 * of adding matters because some lookups prefer the last match.
 */
#include "engine/pages/ExtFuncIE.h"

#include "core/ServiceHost.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct TLink {
    QString Tag;
    QString Href;
};

class TFakeDocument : public IHTMLDocument2 {
public:
    QString PageURL, PageCookie, Selection;
    std::vector<TLink> Links;
    QString URL() const override { return PageURL; }
    QString Cookie() const override { return PageCookie; }
    QString SelectionText() const override { return Selection; }
    int LinkCount() const override { return int(Links.size()); }
    QString LinkTagName(int i) const override { return Links[i].Tag; }
    QString LinkHref(int i) const override { return Links[i].Href; }
};

// A browser window; without a document it stands for a folder window.
class TFakeBrowser : public IWebBrowser2 {
public:
    std::unique_ptr<TFakeDocument> Page;
    // Null when Page is unset, which callers must expect from a folder window.
    IHTMLDocument2* Document() override { return Page.get(); }
};

class TFakeShellWindows : public IShellWindows {
public:
    std::vector<std::unique_ptr<TFakeBrowser>> Windows; // null entries are items that are no browsers
    int Count() const override { return int(Windows.size()); }
    IWebBrowser2* Item(int i) override { return Windows[i].get(); }

    // The reference stays valid when more windows are added: the vector may move its pointers, but
    // the page itself stays in place on the heap.
    TFakeDocument& AddPage(const QString& url, const QString& cookie = {}, const QString& selection = {},
                           std::vector<TLink> links = {})
    {
        auto browser = std::make_unique<TFakeBrowser>();
        browser->Page = std::make_unique<TFakeDocument>();
        browser->Page->PageURL = url;
        browser->Page->PageCookie = cookie;
        browser->Page->Selection = selection;
        browser->Page->Links = std::move(links);
        Windows.push_back(std::move(browser));
        return *Windows.back()->Page;
    }
    void AddFolderWindow() { Windows.push_back(std::make_unique<TFakeBrowser>()); }
    void AddOtherItem() { Windows.push_back(nullptr); }
};

class ExtFuncIETest : public ::testing::Test {
protected:
    TFakeShellWindows Shell;
    // Declared after Shell, so the scope ends before the window list it points to is destroyed.
    TServiceScope Services{{.ShellWindows = &Shell}};
};

TEST(ExtFuncIEDefaultTest, WithoutABrowserEverythingIsEmpty)
{
    EXPECT_EQ(ShellWindows()->Count(), 0);
    EXPECT_TRUE(GetIEWindowCookies("host", "a=1").isEmpty());
    EXPECT_TRUE(FindSelectedTextForLink("http://host/f.zip").isEmpty());
    // Both start non-empty, so the test fails if a null browser leaves the old values in place.
    QString url = "x", cookie = "y";
    EXPECT_FALSE(GetDocumentURLAndCookie(nullptr, url, cookie));
    EXPECT_TRUE(url.isEmpty() && cookie.isEmpty());
}

// The stored text decodes to sid=42; and is found in the decoded cookies of other.example, which
// beats two windows on the requested host. The cookies come back as the page holds them, with %3B
// still encoded.
TEST_F(ExtFuncIETest, CookiesContainingTheStoredOnesWinOverHostMatches)
{
    Shell.AddFolderWindow();
    Shell.AddOtherItem();
    Shell.AddPage("http://files.example/a", "host=first");
    Shell.AddPage("http://other.example/", "sid=42%3B; theme=dark");
    Shell.AddPage("http://files.example/b", "host=last");
    // The stored cookies come percent-encoded and are compared decoded.
    EXPECT_EQ(GetIEWindowCookies("files.example", "sid%3D42;"), "sid=42%3B; theme=dark");
    // Without a containing window the last window on the host gives its cookies.
    EXPECT_EQ(GetIEWindowCookies("files.example", "nothing=here"), "host=last");
    EXPECT_EQ(GetIEWindowCookies("files.example", ""), "host=last");
    // Every string contains the empty one, so empty stored cookies must not count as a match;
    // otherwise a host without a window would get another site's cookies.
    EXPECT_TRUE(GetIEWindowCookies("none.example", "").isEmpty());
}

TEST_F(ExtFuncIETest, SelectedTextNeedsBothSelectionAndLink)
{
    const QString link = "http://files.example/setup.zip";
    Shell.AddFolderWindow();
    Shell.AddPage("http://a/", "", "", {{"A", link}}); // link, no selection
    Shell.AddPage("http://b/", "", "selected on b",
                  {{"A", link + "?x"}, {"AREA", link}}); // selection, no A link
    EXPECT_TRUE(FindSelectedTextForLink(link).isEmpty());

    // The wanted link stands behind 25 others, so a search that stops early misses it.
    std::vector<TLink> links(25, TLink{"A", "http://elsewhere/"});
    links.push_back({"A", link});
    Shell.AddPage("http://c/", "", "The setup program", links);
    EXPECT_EQ(FindSelectedTextForLink(link), "The setup program");
    EXPECT_TRUE(FindSelectedTextForLink("").isEmpty());
    // Item 0 is the folder window added first; its null document must give an empty text.
    EXPECT_TRUE(GetSelectedTextForLink(Shell.Item(0), link).isEmpty()) << "a folder window has no page";
}

} // namespace
