#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

#include "core/ServiceHost.h"

// Section numbers of the interface texts, as callers pass them to GetText.
enum TLanguageSection {
    lsGeneral = 0,
    lsMainMenu = 1,
    lsMainForm = 2,
    lsGeneralMessages = 3,
    lsUserMessages = 4,
    lsOptionsForm = 5,
    lsDialUpForm = 6,
    lsDownloadMessages = 7,
    lsOtherForms = 8,
    lsDownloadProgressForm = 9,
};

// The interface texts of one language file, split into ten sections and looked up by section and id.
// Language files lie in the program folder, scrambled, in Windows-1251.
class TLanguage {
public:
    static constexpr int SectionCount = 10;

    // `folder` holds the language files; empty means the program's folder.
    explicit TLanguage(const QString& folder = QString());

    // Loads the file of the language name ("Ukrainian", "Translit", "Belarusian"; anything else is the
    // default file). A section that lacks its markers keeps the texts it held; a missing or unreadable
    // file empties every section. Always true.
    bool LoadLanguage(const QString& languageName);
    // Loads already unscrambled language text (the same rules as a file).
    void LoadText(const QString& text);

    // The text of the id in the section, empty when missing or the section is not 0 to 9.
    QString GetText(int section, int id) const;
    QString GetText(int section, const QString& id) const;

    // The file that holds a language name's texts (before the fall-back to the default file).
    static QString LanguageFileName(const QString& languageName);
    static quint32 FileSeed(const QString& fileName);
    static QString SectionName(int section);

    // The lines of each section, and a lookup table built from them at load.
    std::array<QStringList, SectionCount> Sections;
    // Character set for the program's fonts, from CHARSET of section 0; 1 when missing or not a number.
    int Charset = 1;

private:
    void BuildIndex(int section);

    QString Folder;
    std::array<QHash<QString, QString>, SectionCount> Index;
};

// The program's language from the service host (the application object's or a test's); null before.
TLanguage* Language();

// An interface text of the current language; empty without a language or when the text is missing.
QString InterfaceText(int section, int id);
// The same, but the id's number where the text is empty, so that a log line still says which text it
// stands for.
QString InterfaceTextOrNumber(int section, int id);
