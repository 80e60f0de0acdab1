#pragma once

#include "engine/EngineMainWindowServices.h"
#include "engine/SectionTable.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class TDownloadFileList;

// The bar of a progress window: which byte ranges of the file are on disk.
class TSectionBar : public QWidget {
public:
    explicit TSectionBar(QWidget* parent);
    TSectionEntries Sections{};
    qint64 Size = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The progress window of one download. The record owns it and pushes every change into it; the window
// never polls. Its buttons act on the record, which it looks up again by ID after anything that may run
// the event loop.
class TDownloadProgressForm : public QWidget, public IDownloadProgressWindow {
    Q_OBJECT
public:
    explicit TDownloadProgressForm(TDownloadFileData& record);
    ~TDownloadProgressForm() override;

    // IDownloadProgressWindow.
    bool IsVisible() const override { return isVisible(); }
    bool IsIdle() const override { return UpdateDepth <= 0; }
    void Show() override;
    void Close() override { close(); }
    void SetStateText(quint8 state, const QString& text) override;
    void SetTitleText(const QString& text) override;
    void SetURL(const QString& text) override;
    void SetTargetPath(const QString& path) override;
    void SetResumeSupport(quint8 mode) override;
    void SetDownloadTime(int seconds) override;
    void UpdateAll(const TDownloadFileData& record) override;
    void ApplyLanguageTexts() override;
    void PaintSections(bool force) override;
    QSize FrameSize() const override { return frameGeometry().size(); }
    void MoveTo(const QPoint& topLeft) override { move(topLeft); }

    void SetComment(const QString& text);
    void ShowProgress();

    QWidget* bnrPanel;
    QLabel* BannerImage;
    QWidget* FormPanel;
    TSectionBar* SIPaintBox;
    QLabel* IndicatorLabel;
    QLabel* StatusLabel;
    QLabel* _ResumeLabel;
    QLabel* ResumeLabel;
    QLabel* ResumePaintBox;
    QLabel* _DownloadedLabel;
    QLabel* DownloadedLabel;
    QLabel* _SpeedLabel;
    QLabel* SpeedLabel;
    QLabel* _TimeLeftLabel;
    QLabel* TimeLeftLabel;
    QLabel* _DownloadTimeLabel;
    QLabel* DownloadTimeLabel;
    QLabel* _UrlLabel;
    QLineEdit* UrlLabel;
    QPlainTextEdit* CommentMemo;
    QLabel* AdditionalLabel;
    QPushButton* PauseResumeButton;
    QPushButton* PropertiesSpeedButton;
    QPushButton* PlaySpeedButton;
    QMenu* AdditionalPopupMenu;
    QAction* CopyURLMenuItem;
    QAction* CopyURLDescriptionMenuItem;
    QAction* SheduleMenuItem;

    // Tag of the pause button: 5 starts or resumes, 6 pauses, 0 disabled.
    int PauseResumeTag() const { return PauseTag; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TUpdateScope;
    TDownloadFileData* Record() const;
    void BuildControls();
    void PlaceControls();
    void SetPauseTag(int tag, const QString& caption, const QString& hint);
    void StoreComment();
    void PauseResumeButtonClick();
    void PropertiesSpeedButtonClick();
    void AdditionalPopupMenuPopup();
    void CopyToClipboard(bool withDescription);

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
    quint8 State = 0;
    quint8 ResumeMode = 0;
    int PauseTag = 0;
    QString ShownComment;
};
