#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/MakerSite.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The problem report to the developers. It sends nothing itself: the message goes to the user's mail
// program as a "mailto:" link, or, when the link would be too long for it, as "bugreport.eml" in the
// temp folder. Made once and reused: it keeps its contents between showings.
class TReportForm : public QDialog {
public:
    explicit TReportForm(QWidget* owner = nullptr);

    // The recipient of the link and of the ".eml" file.
    QString SupportAddress = QString::fromLatin1(Maker::SupportMail);
    // Opens a topic of the help file; empty: help does nothing.
    std::function<void(const QString& topic)> ShowHelpTopic;

    // The message's lines as the current contents make them.
    QStringList BodyLines() const;
    // The encoded "mailto:" link of the current contents.
    QString MailtoLink() const;
    // The ".eml" file's text of the current contents, lines ended by CR LF.
    QString EmlText() const;

    QLabel* IntroLabel;
    QLabel* TypeLabel;
    QLabel* MessageLabel;
    QLabel* AttachLabel;
    QComboBox* ProblemComboBox;
    QPlainTextEdit* MessageMemo;
    QLineEdit* AttachFileNameEdit;
    QToolButton* OpenLogSpeedButton;
    QCheckBox* IncludePOCheckBox;
    QCheckBox* IncludeWICheckBox;
    QToolButton* OkSpeedButton;
    QToolButton* CancelSpeedButton;
    QToolButton* HelpSpeedButton;
    QFileDialog* OpenLogDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
    void LoadProblemTypes();
    void ProblemComboBoxChange(int index);
    void OpenLogSpeedButtonClick();
    void OkSpeedButtonClick();
    void HelpSpeedButtonClick();
    // Each answers an error text, empty when the mail program got the message.
    QString OpenLink(const QString& link) const;
    QString OpenEmlFile() const;
    QString Subject() const;
    QStringList SettingsLines() const;
    QStringList LogFileLines() const;
};
