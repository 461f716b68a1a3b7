#pragma once
// The find and replace window: a folder, the extensions to search, name prefixes to leave out,
// a phrase and its replacement; Find Only counts the phrase in every listed file, Find and
// Replace rewrites the files that hold it. One row per listed file, progress in the status bar.
// The run goes on in the background; closing the window stops it after the current file.

#include "controls/BackgroundRun.h"
#include "controls/Printable.h"
#include "controls/ToolWindow.h"
#include "replace/ReplaceRequest.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QStatusBar;
class QTextBrowser;
class QTreeView;

namespace parvane {

class ReplaceResultsModel;
class UndoLastRun;
class uctSelectDir;
struct HistoryNotes;
struct ReplaceFeed;

class frmReplace : public ToolWindow, public Printable {
    Q_OBJECT
public:
    explicit frmReplace(QWidget* parent = nullptr);
    ~frmReplace() override;

    // Writes replace.htm (the five texts and the list as it stands) and opens it.
    void PrintData() override;

    bool IsRunning() const { return run_.IsBusy(); }

Q_SIGNALS:
    // A run has ended and everything it reported is shown (also a stopped or failed run).
    void RunFinished();

protected:
    void Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildStatusBar();
    void Connect();
    void LoadSettings();
    ReplaceRequest RequestFromControls(ReplaceMode mode) const;
    void SetStartButtons(bool enabled);

    // What a run is for: Find Only; Preview; the count before Find and Replace asks its closing
    // question; the replace itself.
    enum class Purpose { Find, Preview, Count, Replace };
    void Start(Purpose purpose); // checks the input, then runs
    void Run(Purpose purpose, const ReplaceRequest& request);
    void StartRun(const ReplaceRequest& request);
    // Puts what the run reported since the last time on screen.
    void ShowFeed();
    void Finish(const RunEnd<ReplaceRunSummary>& end, const HistoryNotes& notes);
    // The matching lines of the row's file (a double-click or Enter on the row).
    void ShowMatches(const QModelIndex& index);
    // After a preview: the selected row's changes, old lines above new, in txtChanges.
    void ShowChanges(const QModelIndex& current);

    uctSelectDir* uctSelectDir_;
    QCheckBox* chkSubdir_;
    QLineEdit* txtExtensions_;
    QLineEdit* txtExclude_;
    QLineEdit* txtFind_;
    QLineEdit* txtReplace_;
    QTreeView* lvwResults_;
    ReplaceResultsModel* results_;
    QPushButton* cmdFind_;
    QPushButton* cmdReplace_;
    QPushButton* cmdPreview_;
    QPushButton* cmdClose_;
    QPushButton* cmdStop_;
    QPushButton* cmdUndoLast_;
    UndoLastRun* undoLast_;
    QCheckBox* chkMatchesOnly_;
    QCheckBox* chkMatchCase_;
    QCheckBox* chkRegex_;
    QCheckBox* chkWholeWord_;
    QCheckBox* chkPreserveCase_;
    QTextBrowser* txtChanges_;
    QSortFilterProxyModel* shownResults_;
    QProgressBar* prgFiles_;
    QStatusBar* stbReplace_;
    QLabel* panelMessage_;
    QLabel* panelNum1_;
    QLabel* panelOf_;
    QLabel* panelNum2_;

    RunSlot run_;
    RunSlot changesRun_; // reading the selected file's changes after a preview
    Purpose purpose_ = Purpose::Find;
    bool quiet_ = false; // the run shows nothing of itself (counting before the question)
    std::shared_ptr<ReplaceFeed> feed_; // what the run in progress reported and is not shown yet
    QWidget* focusedAtStart_ = nullptr;
    ReplaceRequest shownRequest_; // what the rows shown were made of
    ReplaceRequest counted_; // the replace whose matches are being counted
    SearchSpec shownSpec_;
};

} // namespace parvane
