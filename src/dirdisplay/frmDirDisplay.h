#pragma once
// The directory display window: a folder chosen in the tree (or typed, pasted or dropped in the
// field above the frames, which the tree follows), whether folders, sub-folders and
// files are included, the folder and file properties to show in the order to show them, and the
// output format. Display writes the description to the private temporary folder and opens it.
// The walk runs in the background; closing the window stops it, and then nothing is written or
// opened.

#include "controls/BackgroundRun.h"
#include "controls/ToolWindow.h"
#include "dirdisplay/DirDisplayRequest.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace parvane {

class ControlBuilder;
class FolderField;
class FolderTree;
class PropertyListModel;

class frmDirDisplay : public ToolWindow {
    Q_OBJECT
public:
    explicit frmDirDisplay(QWidget* parent = nullptr);
    ~frmDirDisplay() override;

    bool IsRunning() const { return run_.IsBusy(); }

Q_SIGNALS:
    // A display has ended: its messages are answered and its file handed to the opener (also
    // when it could not be written). Not sent for a run stopped by closing the window.
    void DisplayFinished();

protected:
    void Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One property list with its heading and its two move buttons.
    struct PropertyListControls {
        QLabel* heading = nullptr;
        QTreeView* view = nullptr;
        PropertyListModel* model = nullptr;
        std::array<QPushButton*, 2> move {}; // 0 up, 1 down
    };

    void BuildControls();
    QGroupBox* BuildFoldersFrame(ControlBuilder& ui);
    QGroupBox* BuildFilesFrame(ControlBuilder& ui);
    QGroupBox* BuildFormatFrame(ControlBuilder& ui);
    // Fills the window's own list (the buttons act on it through its address).
    void BuildPropertyList(ControlBuilder& ui, PropertyListControls& list, const char* listName,
        const char* buttonName, QGroupBox* frame);
    static QLayout* PropertyListLayout(const PropertyListControls& list);
    void LoadSettings();
    DirDisplayRequest RequestFromControls() const;

    void UpdateMoveButtons(const PropertyListControls& list);
    void MoveSelected(const PropertyListControls& list, int buttonIndex);

    void Display();
    void FinishDisplay(const DisplayOutput& output);
    void Notify(const NoticeMessage& notice);
    void SetRunning(bool running);

    QLabel* hdgDirectory_ = nullptr;
    FolderTree* folderTree_ = nullptr;
    FolderField* lblDirectory_ = nullptr;
    bool followingField_ = false; // the tree is being set from the field
    QCheckBox* chkIncludeFolders_ = nullptr;
    QCheckBox* chkSubfolders_ = nullptr;
    QCheckBox* chkIncludeFiles_ = nullptr;
    PropertyListControls folderInfo_;
    PropertyListControls fileInfo_;
    std::array<QRadioButton*, 3> optFormat_ {};
    QLabel* lblStatus_ = nullptr;
    QPushButton* cmdDisplay_ = nullptr;
    QPushButton* cmdClose_ = nullptr;

    RunSlot run_;
};

} // namespace parvane
