#pragma once
// The drive information window: every drive of the machine with its eleven properties, one row
// each, read in the background when the window opens and again on Refresh (F5 or the list's
// context menu; a mount that does not answer in time is listed as not ready), the columns as
// wide as their headings and texts, and printable as a report of the list as shown.

#include "controls/BackgroundRun.h"
#include "controls/Printable.h"
#include "controls/ToolWindow.h"
#include "drives/DriveList.h"

#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QTreeView;

namespace parvane {

class DriveListModel;

class frmDrives : public ToolWindow, public Printable {
    Q_OBJECT
public:
    // request: where the drives come from (a test gives a fabricated machine).
    explicit frmDrives(
        QWidget* parent = nullptr, DriveListRequest request = DriveListRequest::FromSettings());
    ~frmDrives() override;

    // Writes drive_info.htm of the list as shown and opens it.
    void PrintData() override;

    bool IsReading() const { return read_.IsBusy(); }
    // Reads the drives again (nothing while a reading goes on).
    void Refresh();
    DriveListModel* Model() const { return drives_; }

Q_SIGNALS:
    // The drives have been read and are listed.
    void DrivesListed();

protected:
    void Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillDriveList();
    void ShowDrives(DriveListResult& result);
    // Each column as wide as its heading and its widest text, the room left over shared out.
    void FitColumns();

    QTreeView* lvwDrives_;
    DriveListModel* drives_;
    QLabel* lblStatus_;
    QPushButton* cmdClose_;
    QAction* mnuRefresh_;
    DriveListRequest request_;

    RunSlot read_;
};

} // namespace parvane
