#pragma once

#include <QObject>

// The program-wide notice that the interface language changed. Every window that shows interface texts
// connects its ApplyLanguageTexts to Changed() once, when it is made (FollowLanguage), and so re-reads
// its captions, hints and column titles whenever the user picks another language.
class TLanguageChanges : public QObject {
    Q_OBJECT
public:
    void Announce() { emit Changed(); }

signals:
    void Changed();
};

TLanguageChanges* LanguageChanges();

// Calls `apply` of `window` after every language change for as long as the window lives.
template <typename W> void FollowLanguage(W* window, void (W::*apply)())
{
    QObject::connect(LanguageChanges(), &TLanguageChanges::Changed, window, apply);
}
