#pragma once
// The History window: the runs that changed files, newest first, with whether and why each can
// be undone; the files of the selected run and what undo would do with each; and Undo, asked
// first, which puts back what the run changed (in the background, with progress and Stop).

#include "controls/BackgroundRun.h"
#include "controls/ToolWindow.h"
#include "history/HistoryUndo.h"

class QLabel;
class QPushButton;
class QTreeView;

namespace parvane {

class HistoryEntriesModel;
class HistoryFilesModel;
class StopButton;

class frmHistory : public ToolWindow {
    Q_OBJECT
public:
    explicit frmHistory(QWidget* parent = nullptr);
    ~frmHistory() override;

    // Reads the entries again (Refresh).
    void Reload();

    HistoryEntriesModel* Entries() const { return entries_; }
    bool IsBusy() const { return load_.IsBusy() || preview_.IsBusy() || undo_.IsBusy(); }

Q_SIGNALS:
    void EntriesListed(); // the entries are read and shown
    void FilesListed(); // the files of the selected entry are shown
    void UndoFinished(); // an undo has ended and its closing message has been seen

protected:
    void Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildControls();
    void ShowFilesOfSelected();
    void UndoSelected();
    void UpdateButtons();
    // The entry of the selected row, or 0.
    int64_t SelectedId() const;
    // Brought forward: reads the entries again when another process has written meanwhile.
    void ReloadIfChanged();

    QTreeView* lvwEntries_;
    QTreeView* lvwFiles_;
    HistoryEntriesModel* entries_;
    HistoryFilesModel* files_;
    QLabel* lblStatus_;
    QPushButton* cmdUndo_;
    QPushButton* cmdStop_;
    StopButton* stop_; // the undo, after the file in hand
    QPushButton* cmdRefresh_;
    QPushButton* cmdClose_;

    RunSlot load_;
    RunSlot preview_;
    RunSlot undo_;
    int64_t previewed_ = 0; // the entry whose files are shown
    UndoResult previewResult_;
    int watch_ = 0; // runs of this process that end
    int64_t readVersion_ = -1; // the database's data version when the entries were read
    bool followsActivation_ = false;
};

} // namespace parvane
