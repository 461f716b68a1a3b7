#pragma once
// The comparison window: two folder selectors, the comparison options, the result grid and the
// repair of ticked rows. The walk and the repair run on a worker thread so the window stays
// responsive; closing the window stops the walk after the current entry and the repair after the
// current row.

#include "compare/CompareEngine.h"
#include "compare/CompareRepair.h"
#include "shell/Printable.h"

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTableView;
class QTimer;

namespace parvane {

class CompareGridModel;
class uctSelectDir;
struct CompareRun;
struct RepairRun;
struct WorkerRun;

class frmCompare : public QWidget, public Printable {
    Q_OBJECT
public:
    explicit frmCompare(QWidget* parent = nullptr);
    ~frmCompare() override;

    // The report of the grid as it stands, written to dir_compare.htm and opened.
    void PrintData() override;

    bool IsComparing() const { return run_ != nullptr; }
    bool IsRepairing() const { return repair_ != nullptr; }
    CompareGridModel* GridModel() const { return model_; }

Q_SIGNALS:
    // A comparison has ended and its rows are in the grid (also after a failed walk).
    void ComparisonFinished();
    // A repair has ended, its rows are marked and the closing count has been answered.
    void RepairFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildOptionsFrame();
    void LoadCompareOptions();
    void InitResultGrid();

    bool ValidateFolders();
    void Compare();
    void FinishRun(const std::shared_ptr<CompareRun>& run);
    void SetRunning(bool running);
    void ShowProgress();
    WorkerRun* ActiveRun() const;

    void FixDifferences();
    void ShowRepairFailure(const std::shared_ptr<RepairRun>& run);
    void FinishRepair(const std::shared_ptr<RepairRun>& run);
    void ToggleFix(const QModelIndex& index);
    void ShowOptions(bool show);
    void OpenDetails(const QModelIndex& index);
    void Unload();

    uctSelectDir* uctSelSource_ = nullptr;
    uctSelectDir* uctSelTarget_ = nullptr;
    QPushButton* chkShowOptions_ = nullptr;
    QPushButton* cmdFix_ = nullptr;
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
    QStatusBar* stbCompare_ = nullptr;
    QLabel* message_ = nullptr; // the "MESSAGE" panel
    QTimer* progressTimer_ = nullptr;

    RepairRoots compared_; // roots and name form of the rows in the grid
    std::shared_ptr<CompareRun> run_; // the walk in progress, if any
    std::shared_ptr<RepairRun> repair_; // the repair in progress, if any
    bool waitCursor_ = false;
    bool unloaded_ = false;
};

} // namespace parvane
