#pragma once

#include "dialogs/download/SectionBar.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/SectionTable.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class TDownloadFileList;
class IProgressWindowHost;

// The progress window of one download. The record owns it and pushes every change into it; the window
// never polls. Its buttons act on the record, which it looks up again by ID after anything that may run
// the event loop.
class TDownloadProgressForm : public QWidget, public IDownloadProgressWindow {
    Q_OBJECT
public:
    // Without a host the banner strip, the play button and the main window's menu items stay hidden or
    // disabled.
    explicit TDownloadProgressForm(TDownloadFileData& record, IProgressWindowHost* host = nullptr);
    ~TDownloadProgressForm() override;

    // IDownloadProgressWindow.
    bool IsVisible() const override { return isVisible(); }
    bool IsIdle() const override { return UpdateDepth <= 0; }
    void Show() override;
    void Close() override { close(); }
    void SetStateText(TDownloadState state, const QString& text) override;
    void SetTitleText(const QString& text) override;
    void SetURL(const QString& text) override;
    void SetTargetPath(const QString& path) override;
    void SetResumeSupport(quint8 mode) override;
    void SetDownloadTime(int seconds) override;
    void UpdateAll(const TDownloadFileData& record) override;
    void ApplyLanguageTexts() override;
    void PaintSections(bool force) override;
    void RotateBanner() override;
    void ApplySkin() override;
    QSize FrameSize() const override { return frameGeometry().size(); }
    void MoveTo(const QPoint& topLeft) override { move(topLeft); }

    void SetComment(const QString& text);
    void ShowProgress();

    // Null until made: the form panel's filter sees its children's events while they are being built.
    QWidget* bnrPanel = nullptr;
    QLabel* BannerImage = nullptr;
    QWidget* FormPanel = nullptr;
    TSectionBar* SIPaintBox = nullptr;
    QLabel* IndicatorLabel = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* _ResumeLabel = nullptr;
    QLabel* ResumeLabel = nullptr;
    QLabel* ResumePaintBox = nullptr;
    QLabel* _DownloadedLabel = nullptr;
    QLabel* DownloadedLabel = nullptr;
    QLabel* _SpeedLabel = nullptr;
    QLabel* SpeedLabel = nullptr;
    QLabel* _TimeLeftLabel = nullptr;
    QLabel* TimeLeftLabel = nullptr;
    QLabel* _DownloadTimeLabel = nullptr;
    QLabel* DownloadTimeLabel = nullptr;
    QLabel* _UrlLabel = nullptr;
    QLineEdit* UrlLabel = nullptr;
    QLabel* URLImage = nullptr;
    QLabel* AdvImage = nullptr;
    QPlainTextEdit* CommentMemo = nullptr;
    QLabel* AdditionalLabel = nullptr;
    QLabel* AdditionalImage = nullptr;
    QLabel* OpinionLabel = nullptr;
    QLabel* OpinionImage = nullptr;
    QPushButton* PauseResumeButton = nullptr;
    QPushButton* PropertiesSpeedButton = nullptr;
    QPushButton* PlaySpeedButton = nullptr;
    QMenu* AdditionalPopupMenu = nullptr;
    QAction* CopyURLMenuItem = nullptr;
    QAction* CopyURLDescriptionMenuItem = nullptr;
    QAction* DeleteMenuItem = nullptr;
    QAction* SheduleMenuItem = nullptr;
    QAction* PreviewMenuItem = nullptr;
    QAction* PreviewZIPMenuItem = nullptr;
    QAction* GetZIPContentsMenuItem = nullptr;
    QAction* FindMirrorsMenuItem = nullptr;
    QAction* ShowLogMenuItem = nullptr;
    QAction* SaveFullLogToFileMenuItem = nullptr;

    // The banner shown and the address its click opens.
    QString BannerURL;
    bool BannerRotationArmed = false;
    QDateTime LastBannerTime;
    // Replaced by tests.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // Tag of the pause button: 5 starts or resumes, 6 pauses, 0 disabled.
    int PauseResumeTag() const { return PauseTag; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Raised while an update or a button handler runs: the record frees the window only when it is idle.
    class TUpdateScope {
    public:
        explicit TUpdateScope(TDownloadProgressForm* form) : Form(form) { ++Form->UpdateDepth; }
        ~TUpdateScope()
        {
            if (Form)
                --Form->UpdateDepth;
        }

    private:
        QPointer<TDownloadProgressForm> Form;
    };
    TDownloadFileData* Record() const;
    void BuildControls();
    void PlaceControls();
    void SetPauseTag(int tag, const QString& caption, const QString& hint);
    void StoreComment();
    void PauseResumeButtonClick();
    void PropertiesSpeedButtonClick();
    void AdditionalPopupMenuPopup();
    void CopyToClipboard(bool withDescription);
    void CopyText(const QString& text);
    bool CopySelection(QObject* editBox, QEvent* event);
    // The main window's items of the popup menu, the banner and the play button (DownloadProgressItems.cpp).
    void BuildHostItems();
    void ApplyHostItemTexts();
    void PrepareHostItems();
    void UpdatePlayButton();
    void UpdateOpinionLink();
    void ChooseBanner();
    void SetBannerStrip(bool shown);
    QString BannerExtension() const;
    void DeleteMenuItemClick();
    void PreviewClick();
    void SaveFullLogClick();

    IProgressWindowHost* Host = nullptr;

    int UpdateDepth = 0;
    int DownloadID = 0;
    TDownloadFileList* List = nullptr;
    TDownloadFileData* Download = nullptr;
    QString TitleText;
    TSectionEntries Sections{};
    qint64 Size = 0;
    qint64 Downloaded = 0;
    int Speed = 0;
    double TimeLeft = 0;
    int DownloadSeconds = 0;
    TDownloadState State = dsPaused;
    quint8 ResumeMode = 0;
    int PauseTag = 0;
    QString ShownComment;
    QList<QIcon> ResumePictures;
};
