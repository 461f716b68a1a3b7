#pragma once
// The font sample window: a sample text (typed or from a preset), a size and four styles, the
// installed fonts to show it in, and the page of the sample in every checked font, written to
// the temporary folder and shown in the window. The font list loads in the background when the
// window opens; the faces that lack some of the text's characters are marked as the text
// changes, in the background too, so typing never waits.

#include "controls/BackgroundRun.h"
#include "controls/Printable.h"
#include "controls/ToolWindow.h"
#include "fonts/FontSampleRequest.h"

#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class QToolButton;
class QTreeView;

namespace parvane {

class FontList;
class FontListModel;
class PageFiller;
struct SamplePage;

class frmFontDisplay : public ToolWindow, public Printable {
    Q_OBJECT
public:
    // Where the installed fonts come from; empty: the system's (LoadFontList()).
    using FontLoader = std::function<FontList()>;

    explicit frmFontDisplay(QWidget* parent = nullptr, FontLoader load = {});
    ~frmFontDisplay() override;

    // Hands the page shown to the shell: "about:blank" before any sample.
    void PrintData() override;

    // The address of the page shown: "about:blank", or the sample page's path.
    QString ShownAddress() const;

    bool IsLoading() const { return load_.IsBusy(); }
    // A Sample runs, or its page is still coming into the browser.
    bool IsSampling() const;
    bool IsMarking() const { return marks_.IsBusy() || marksWanted_; }

Q_SIGNALS:
    void FontsLoaded();
    // A Sample has ended: the page is on its way into the browser (the top of it shown), or
    // the reason it is not has been said.
    void SampleFinished();
    // The whole page is in the browser.
    void PageShown();
    // The marks of the faces that lack characters are those of the text as it now stands.
    void MarksUpdated();

protected:
    void Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void LoadFonts(FontLoader load);
    void ApplyPreset(const QString& key);
    FontSampleRequest RequestFromControls() const;
    void Sample();
    void ShowPage(const FontSampleResult& result, SamplePage& page);
    // The text changed: marks for the newest text, one run at a time.
    void MarkLackingFaces();
    void StartMarks();

    QPlainTextEdit* txtText_;
    QToolButton* presets_;
    QLineEdit* txtFontSize_;
    QToolButton* chkBold_;
    QToolButton* chkItalic_;
    QToolButton* chkUnderline_;
    QToolButton* chkStrikethru_;
    QLabel* hdgFonts_;
    QTreeView* lvwFonts_;
    FontListModel* fonts_;
    QToolButton* cmdAll_[2];
    QPushButton* cmdSample_;
    QPushButton* cmdClose_;
    QTextBrowser* webSample_;
    QString shownAddress_ = QStringLiteral("about:blank");

    RunSlot load_;
    RunSlot sample_;
    RunSlot marks_;
    QPointer<PageFiller> filler_;
    bool marksWanted_ = false; // the text changed since the marks run in progress took it
    bool closing_ = false;
};

} // namespace parvane
