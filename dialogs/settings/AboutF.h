#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The about window: the program's title and version, the maker's addresses and the credits.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner = nullptr);

    // Run by a click on the home-page and e-mail labels; empty: the click does nothing.
    std::function<void()> HomePageAction;
    std::function<void()> EmailAction;

    QLabel* LogoImage = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* VerLabel = nullptr;
    QLabel* CopyrightLabel = nullptr;
    QLabel* HomePageLabel = nullptr;
    QLabel* EmailLabel = nullptr;
    QPlainTextEdit* AuthorsMemo = nullptr;
    QPushButton* OkBitBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows the about window modally over `owner`.
void ShowAboutWindow(QWidget* owner, std::function<void()> homePage = {}, std::function<void()> email = {});
