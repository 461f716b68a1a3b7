#pragma once
// The comparison window: two folder selectors, the comparison options, the result grid and the
// repair of ticked rows. The walk and the repair run in the background so the window stays
// responsive; Stop, or closing the window, ends the walk after the current entry and the repair
// after the current row. The grid sorts by a click on a heading and can hide the rows that are
// the same; a context menu ticks or unticks a direction on every row.

#include "compare/CompareGridModel.h"
#include "compare/CompareRepair.h"
#include "compare/CompareRequest.h"
#include "controls/BackgroundRun.h"
#include "controls/Printable.h"
#include "controls/ToolWindow.h"

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QContextMenuEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTableView;

namespace parvane {

class CompareGridModel;
class ControlBuilder;
class UndoLastRun;
class uctSelectDir;

class frmCompare : public ToolWindow, public Printable {
    Q_OBJECT
public:
    explicit frmCompare(QWidget* parent = nullptr);
    ~frmCompare() override;

    // The report of the grid as it stands, written to dir_compare.htm and opened.
    void PrintData() override;

    bool IsComparing() const { return walk_.IsBusy(); }
    bool IsRepairing() const { return repair_.IsBusy(); }
    CompareGridModel* GridModel() const { return model_; }

Q_SIGNALS:
    // A comparison has ended and its rows are in the grid (also after a failed walk; after a
    // stopped one the grid holds the rows it had before).
    void ComparisonFinished();
    // A repair has ended (or was stopped), its rows are marked and the closing count has been
    // answered.
    void RepairFinished();
    // The plan of a repair (a frmFixPlan child) is on screen, waiting for OK or Cancel.
    void PlanShown();

protected:
    void Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildOptionsFrame(ControlBuilder& ui);
    void LoadCompareOptions(const CompareRequest& start);
    void InitResultGrid();
    CompareRequest RequestFromControls() const;

    void Compare();
    void SwapSides();
    void FinishWalk(RunEnd<CompareResult>& end);
    void SetRunning(bool running);
    void Stop();

    // One repair, over copies of the ticked rows so the grid can go on painting its own.
    struct RepairJob {
        std::vector<ComparisonRow> rows;
        std::vector<size_t> gridRows; // where each copied row stands in the grid's rows
    };
    void FixDifferences();
    void StartRepair(const std::shared_ptr<RepairJob>& job);
    void FinishRepair(int32_t count, bool stopped, const std::vector<std::string>& historyNotes);
    void ToggleFix(const QModelIndex& index);
    void ShowOptions(bool show);
    void OpenDetails(const QModelIndex& index);

    void SortByHeading(int firstSection);
    void ShowDifferencesOnly(bool on);
    void KeepCurrentRowInView();
    // The Tick All / Untick All menu of a fix column, or of both when column is another.
    void ShowTickMenu(int column, const QPoint& globalPos);
    bool GridContextMenu(QContextMenuEvent* event);

    uctSelectDir* uctSelSource_ = nullptr;
    uctSelectDir* uctSelTarget_ = nullptr;
    QPushButton* cmdSwap_ = nullptr;
    QPushButton* chkShowOptions_ = nullptr;
    QCheckBox* chkDifferencesOnly_ = nullptr;
    QPushButton* cmdFix_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QPushButton* cmdUndoLast_ = nullptr;
    UndoLastRun* undoLast_ = nullptr;
    QPushButton* cmdCompare_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    QStackedWidget* gridOrOptions_ = nullptr;
    QTableView* grdCompare_ = nullptr;
    CompareGridModel* model_ = nullptr;
    QGroupBox* fraOptions_ = nullptr;
    std::array<QCheckBox*, 7> chkOption_ {};
    QLineEdit* txtExtensions_ = nullptr;
    QLineEdit* txtPrefix_ = nullptr;
    QCheckBox* chkSubfolders_ = nullptr;
    QCheckBox* chkCompareContents_ = nullptr;
    QLineEdit* txtTimeTolerance_ = nullptr;
    QCheckBox* chkIgnoreHourShift_ = nullptr;
    QStatusBar* stbCompare_ = nullptr;
    QLabel* message_ = nullptr; // the "MESSAGE" panel

    RepairRoots compared_; // roots and name form of the rows in the grid
    CompareOptions comparedOptions_; // the options of the rows in the grid

    // The grid as it was before the walk in progress, given back when the walk is stopped.
    struct HeldGrid {
        std::vector<ComparisonRow> rows;
        bool fixShown = false;
        bool fixOffered = true;
    };
    HeldGrid held_;

    RunSlot walk_;
    RunSlot plan_;
    RunSlot repair_;
};

} // namespace parvane
