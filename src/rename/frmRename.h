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
#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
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
class ThumbnailStore;
class StopButton;
class UndoLastRun;

inline constexpr const char* kRenameCaption = "Rename Image Files";

class frmRename : public ToolWindow {
    Q_OBJECT
public:
    explicit frmRename(QWidget* parent = nullptr);
    ~frmRename() override;

    bool IsListing() const { return listing_.IsBusy(); }
    bool IsRenaming() const { return rename_.IsBusy(); }
    // How long a listing waits for its folder (tests make it short).
    void SetListingTimeLimit(std::chrono::milliseconds limit) { listingLimit_ = limit; }

Q_SIGNALS:
    // A listing has ended and its rows (or its message) are shown. Not sent for a listing that
    // a newer one replaced.
    void ListingFinished();
    // A rename has ended and its message was answered (the list is being read again).
    void RenameFinished();
    // The list has been put in the order chosen, or given the facts its names or columns need.
    void FactsRead();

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
    // The facts that the order, the names and the shown columns need.
    uint8_t FactsNeeded() const;
    // Reads the facts `needs` asks for that the list lacks, in the background, and puts the
    // list in the chosen order when `sort`; then runs `then`.
    void ReadFacts(uint8_t needs, bool sort, std::function<void()> then = {});
    void OrderChosen();
    void ShowThumbnails(bool shown);
    // Shows the "Date taken" column when the order or the pattern uses the date.
    void UpdateDateColumn();
    void FinishSetNames();
    // The chosen folder selected in the tree and in view (after a rename changed the folder).
    void KeepFolderInView();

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
    QLabel* hdgPattern_ = nullptr;
    QLineEdit* txtPattern_ = nullptr;
    QLabel* hdgExtensionCase_ = nullptr;
    QComboBox* cboExtensionCase_ = nullptr;
    QCheckBox* chkPreserve_ = nullptr;
    QLabel* hdgOrder_ = nullptr;
    QComboBox* cboOrder_ = nullptr;
    QCheckBox* chkThumbnails_ = nullptr;
    ThumbnailStore* thumbnails_ = nullptr;
    QPushButton* cmdSetNames_ = nullptr;
    QLabel* hdgFiles_ = nullptr;
    QTreeView* lvwFiles_ = nullptr;
    RenameListModel* files_ = nullptr;
    std::array<QToolButton*, 2> cmdCheck_ {}; // 0 check all, 1 uncheck all
    std::array<QToolButton*, 2> cmdMoveItem_ {}; // 0 up, 1 down
    QPushButton* cmdRename_ = nullptr;
    QPushButton* cmdUndoLast_ = nullptr;
    UndoLastRun* undoLast_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    StopButton* stop_ = nullptr; // stops a renaming or an undo after the file in hand
    QPushButton* cmdClose_ = nullptr;
    QStatusBar* stbRename_ = nullptr;
    QLabel* panelFolder_ = nullptr;
    QLabel* panelMessage_ = nullptr;

    QString folder_; // chosen in the tree
    std::string listedFolder_; // the folder the list shows
    struct Listed {
        std::string folder;
        ExtensionSelection extensions;
    };
    Listed listedWith_; // the folder and selection of the last listing started
    size_t maxNameLength_ = 255; // of the listed folder's file system
    bool relistWanted_ = false; // asked for while a listing of the same folder went on
    QString toldNoAnswer_; // the folder last said not to answer, told once
    std::chrono::milliseconds listingLimit_ = kListingTimeLimit;
    RunSlot listing_;
    RunSlot facts_;
    RunSlot rename_;
    QPointer<QWidget> focusedAtRename_;
    QPointer<QObject> keepInView_; // while it lives, the chosen folder is kept in view
};

} // namespace parvane
