#pragma once
// The font sample window: a sample text (typed or from a preset), a size and four styles, the
// installed fonts to show it in (a filter narrows the list), and the page of the sample in
// every checked font, written to the temporary folder and shown in the window, which draws the
// fonts in view only. The font list loads in the background when the window opens; the faces
// that lack some of the text's characters are marked as the text changes, in the background
// too, so typing never waits; once a page is shown it follows the text, size and styles a
// moment after they change.

#include "controls/BackgroundRun.h"
#include "controls/Printable.h"
#include "controls/ToolWindow.h"
#include "fonts/FontSampleRequest.h"

#include <QTimer>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QToolButton;
class QTreeView;

namespace parvane {

class FontList;
class FontListModel;
class SampleView;
struct SampleContent;

class frmFontDisplay : public ToolWindow, public Printable {
    Q_OBJECT
public:
    // Where the installed fonts come from; empty: the system's (LoadFontList()).
    using FontLoader = std::function<FontList()>;

    // How long the text, size and styles rest before the page shown follows them.
    static constexpr int kPreviewPauseMilliseconds = 300;

    explicit frmFontDisplay(QWidget* parent = nullptr, FontLoader load = {});
    ~frmFontDisplay() override;

    // Hands the page shown to the shell: "about:blank" before any sample.
    void PrintData() override;

    // The address of the page shown: "about:blank", or the sample page's path.
    QString ShownAddress() const;

    bool IsLoading() const { return load_.IsBusy(); }
    // A Sample, or the page following the controls, is being written.
    bool IsSampling() const { return sample_.IsBusy(); }
    // The controls changed since the page shown was made; it follows in a moment.
    bool IsPreviewPending() const { return preview_.isActive() || previewWanted_; }
    bool IsMarking() const { return marks_.IsBusy() || marksWanted_; }

Q_SIGNALS:
    void FontsLoaded();
    // A Sample has ended: the page is shown, or the reason it is not has been said.
    void SampleFinished();
    // A new page is in the view (after a Sample, or following the controls).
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
    // Writes and shows the page of the request; a preview tells nothing when it cannot.
    void WriteAndShow(const FontSampleRequest& request, bool preview);
    // The text, size or styles changed: the page shown follows them a moment later.
    void SchedulePreview();
    void Preview();
    // Check all (or uncheck all) acts on the fonts the filter shows.
    void CheckShown(bool checked);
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
    QLineEdit* txtFilter_;
    QTreeView* lvwFonts_;
    FontListModel* fonts_;
    QSortFilterProxyModel* shownFonts_;
    QToolButton* cmdAll_[2];
    QPushButton* cmdSample_;
    QPushButton* cmdClose_;
    SampleView* webSample_;
    QString shownAddress_ = QStringLiteral("about:blank");

    RunSlot load_;
    RunSlot sample_;
    RunSlot marks_;
    QTimer preview_;
    bool previewWanted_ = false; // the controls changed while a page was being written
    bool marksWanted_ = false; // the text changed since the marks run in progress took it
    bool closing_ = false;
};

} // namespace parvane
