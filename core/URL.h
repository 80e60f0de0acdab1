#pragma once

#include <QString>

// A link parsed once into its parts; a value object, read-only after construction.
class TURL {
public:
    TURL() = default;
    explicit TURL(const QString& text);

    QString Host;     // as written, case kept
    int Port = 0;     // explicit port, else 21 for ftp, 443 for https, 80 otherwise
    QString Protocol; // "ftp", "http" or "https"
    QString User;
    QString Password;
    bool UseLogin = false;
    QString Path;    // from the first "/" after the host, query included; percent-decoded for ftp only
    QString RawPath; // Path as written in the link, never decoded
    QString URL;     // the trimmed text, with "<protocol>://" in front when it had none
    bool Valid = false;
    QString FileName; // last path segment without query, never a separator, "." or ".."; "noname.htm"

private:
    void Parse(const QString& text);
};

// Virtual-key codes the catch decision asks about.
enum TVirtualKey : int {
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_LEFT = 0x25,
    VK_RIGHT = 0x27
};

// The keyboard as the catch decision sees it; tests install a fake.
class IKeyboardState {
public:
    virtual ~IKeyboardState() = default;
    virtual bool IsKeyPressed(int virtualKey) = 0;
};
IKeyboardState* KeyboardState(); // never null: the installed one, else the Qt-modifier based default

// The browser-side values of the catch decision: the product's own registry key (read without creating it)
// and the browser's download-manager hook value.
class IBrowserValues {
public:
    virtual ~IBrowserValues() = default;
    // False when the product key does not exist; otherwise `value` is the named value ("" when absent).
    virtual bool ReadProductValue(const QString& name, QString& value) = 0;
    virtual void SetDownloadUI(const QString& classId) = 0;
    virtual void DeleteDownloadUI() = 0;
};
IBrowserValues* BrowserValues(); // never null: the installed one, else the registry-backed default

// Drops blanks and control characters from both ends.
QString TrimControlChars(const QString& text);
// Decoded text for names and shown text: UTF-8 where the bytes are UTF-8, else Windows-1251.
QString PercentDecode(const QString& text);
// Decoded text that goes back onto the wire (FTP paths, logins): bytes that are not UTF-8 are kept as
// placeholders that WireBytes turns back into exactly those bytes.
QString PercentDecodeForWire(const QString& text);
QByteArray WireBytes(const QString& text);
QString EscapeURLForRequest(const QString& text);
QString PercentEncode(const QString& text);
bool IsExtensionInList(const QString& name, const QString& list);
// Relative folder path ("/a/b/" or "host/a/b/") whose every segment is a plain name; empty for invalid URLs.
QString URLToFolderPath(const QString& url, bool withHost);
bool IsIgnoredSite(const TURL& url, const QString& extraList);
bool ShouldCatchURL(const QString& url, const QString& extensionList, bool useKeys,
                    const QString& extraIgnoreList, QString* innerURL = nullptr);
// The keys held when the user asked for a link: from the keyboard here, or as a browser reported them
// with the click.
struct TCatchKeys {
    bool Alt = false;
    bool Ctrl = false;
    // Left or right arrow: with Alt the browser's back and forward.
    bool Arrow = false;
    static TCatchKeys Current();
};
// The same decision with the keys given; without keys the key override is off.
bool ShouldCatchURLWithKeys(const QString& url, const QString& extensionList, const TCatchKeys* keys,
                            const QString& extraIgnoreList, QString* innerURL = nullptr);
void EnableIEDownloadUI();
void DisableIEDownloadUI();
// True when the address names one of the game portal's domains.
bool IsGamePortalURL(const QString& url);
bool IsAltPressed();
bool IsCtrlPressed();
bool IsShiftPressed();
bool IsKeyPressed(int virtualKey);
QString RemoveInvalidPathChars(const QString& text);
