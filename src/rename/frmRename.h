#pragma once
// The image renamer window: a folder chosen in the tree, the extensions to list, the listed
// files ticked and put in the order of numbering, a prefix and a starting number; Set New Names
// shows the new names and Rename gives them to the files, in place or as copies in "Renamed
// Files". Listing and renaming run in the background; closing the window stops a rename after
// the file in hand.

#include "controls/BackgroundRun.h"
#include "controls/ToolWindow.h"
#include "rename/RenameRequest.h"

#include <QPointer>
#include <array>
#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeView;

namespace parvane {

class ControlBuilder;
class FolderTree;
class RenameListModel;
class UndoLastRun;

inline constexpr const char* kRenameCaption = "Rename Image Files";

class frmRename : public ToolWindow {
    Q_OBJECT
public:
    explicit frmRename(QWidget* parent = nullptr);
    ~frmRename() override;

    bool IsListing() const { return listing_.IsBusy(); }
    bool IsRenaming() const { return rename_.IsBusy(); }

Q_SIGNALS:
    // A listing has ended and its rows (or its message) are shown. Not sent for a listing that
    // a newer one replaced.
    void ListingFinished();
    // A rename has ended and its message was answered (the list is being read again).
    void RenameFinished();

protected:
    void Unload() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QGroupBox* BuildExtensionFrame(ControlBuilder& ui);
    void BuildStatusBar();
    void LayOut();
    void LoadSettings();
    RenameRequest RequestFromControls() const;

    void FolderChosen(const QString& folder);
    void OtherExtensionChanged(size_t index);
    // Reads the folder's selected files again, in the background; a listing still going on is
    // dropped. Nothing happens while no folder is chosen.
    void ListFiles();
    void ShowListing(const ListResult& result, RenameList list, const std::string& folder);

    int SelectedRow() const;
    void UpdateMoveButtons();
    void MoveSelected(size_t buttonIndex);
    void AssignNewNames();
    void SetNames();
    void Rename();
    void FinishRename(const RenameRunResult& result, const std::vector<std::string>& historyNotes);
    // Enables the controls and shows the busy pointer as the runs going on allow.
    void UpdateBusy();

    FolderTree* folderTree_ = nullptr;
    QGroupBox* fraExtension_ = nullptr;
    std::array<QCheckBox*, kKnownExtensions.size()> chkExtension_ {};
    QLabel* hdgOtherExtension_ = nullptr;
    std::array<QLineEdit*, 2> txtOtherExtension_ {};
    std::array<bool, 2> otherKeyDown_ {}; // a key is down in that box; its release saves it
    QLabel* hdgPrefix_ = nullptr;
    QLineEdit* txtPrefix_ = nullptr;
    QLabel* hdgStartNum_ = nullptr;
    QLineEdit* txtStartNum_ = nullptr;
    QCheckBox* chkPreserve_ = nullptr;
    QPushButton* cmdSetNames_ = nullptr;
    QLabel* hdgFiles_ = nullptr;
    QTreeView* lvwFiles_ = nullptr;
    RenameListModel* files_ = nullptr;
    std::array<QToolButton*, 2> cmdCheck_ {}; // 0 check all, 1 uncheck all
    std::array<QToolButton*, 2> cmdMoveItem_ {}; // 0 up, 1 down
    QPushButton* cmdRename_ = nullptr;
    QPushButton* cmdUndoLast_ = nullptr;
    UndoLastRun* undoLast_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    QStatusBar* stbRename_ = nullptr;
    QLabel* panelFolder_ = nullptr;
    QLabel* panelMessage_ = nullptr;

    QString folder_; // chosen in the tree
    std::string listedFolder_; // the folder the list shows
    ExtensionSelection listedWith_; // the selection of the last listing started
    RunSlot listing_;
    RunSlot rename_;
    QPointer<QWidget> focusedAtRename_;
};

} // namespace parvane
