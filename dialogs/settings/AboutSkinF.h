#pragma once

#include <QDialog>

class QLabel;

// The current skin's own picture ("about.bmp" in the temp folder, where the skin was unpacked); a click
// closes it. Without the picture it closes at once.
class TAboutSkinForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutSkinForm(QWidget* owner = nullptr);

    QLabel* Image = nullptr;
    // The skin's picture; empty: "about.bmp" in the program's temporary folder.
    QString Picture;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows the skin-about window modally with the menu item's caption and the skin's picture.
void ShowAboutSkinWindow(QWidget* owner, const QString& caption, const QString& picture = {});
