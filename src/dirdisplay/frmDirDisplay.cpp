/*
 * Builds the directory display window and carries a request from its controls to a background run
 * and back. Display turns the controls into a DirDisplayRequest, has it checked, and hands copies
 * of its parts to RunInBackground; the end function restores the buttons and passes a completed
 * result to FinishDisplay. Both property lists use the same helpers, each working on the
 * PropertyListControls it is given. The run_ slot ties the steps together: Display does nothing
 * while it is occupied, and Unload asks it to stop before the form values are saved.
 */
#include "dirdisplay/frmDirDisplay.h"

#include "common/FormStuff.h"
#include "common/Shell.h"
#include "common/Teardown.h"
#include "common/Utf8.h"
#include "controls/ControlBuilder.h"
#include "controls/FolderField.h"
#include "controls/FolderTree.h"
#include "dirdisplay/PropertyListModel.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace parvane {

namespace {

// Designed sizes, in twips.
constexpr int kInnerWidth = 11700;
constexpr int kInnerHeight = 7800;
constexpr int kTreeWidth = 3600;
constexpr int kListWidth = 2850;
constexpr int kListHeight = 2900;
// A twip is 1/1440 of an inch, so the square move buttons are a quarter of an inch on a side.
constexpr int kMoveButtonSide = 360;
constexpr int kMargin = 120;

ToolWindowDesign Design()
{
    ToolWindowDesign design;
    design.objectName = QStringLiteral("frmDirDisplay");
    design.caption = QString::fromLatin1(kDirDisplayCaption);
    design.iconKey = QStringLiteral("DirDisplay");
    design.innerSize = QSize(TwipsToPixels(kInnerWidth), TwipsToPixels(kInnerHeight));
    // Every control keeps its designed size, so the frame may not shrink below them.
    design.leastOuterSize = QSize(TwipsToPixels(kInnerWidth), TwipsToPixels(kInnerHeight - 300));
    return design;
}

// The controls in tab order.
const ControlDesign kControls[] = {
    Control("FolderTree").Heading("hdgDirectory", "&Select Directory"),
    Control("lblDirectory").Named("Directory to display"),
    Control("fraFolders").Text("Folders"),
    Control("chkIncludeFolders").Text("Include folders in display?"),
    Control("chkSubfolders").Text("Include subfolders?"),
    Control("lvwFolderInfo").Heading("hdgFolderInfo", "Show this folder data"),
    Control("cmdMoveFolderInfo_0").Tip("Move selected item up"),
    Control("cmdMoveFolderInfo_1").Tip("Move selected item down"),
    Control("fraFiles").Text("Files"),
    Control("chkIncludeFiles").Text("Include files in display?"),
    Control("lvwFileInfo").Heading("hdgFileInfo", "Show this file data"),
    Control("cmdMoveFileInfo_0").Tip("Move selected item up"),
    Control("cmdMoveFileInfo_1").Tip("Move selected item down"),
    Control("fraFormat").Text("Display Format"),
    Control("optFormat_0").Text("Text"),
    Control("optFormat_1").Text("HTML Table"),
    Control("optFormat_2").Text("XML"),
    Control("cmdDisplay").Text("&Display").Least(1185, 375),
    Control("cmdClose").Text("&Close").Least(1185, 375),
};

} // namespace

// The order is fixed: LoadSettings writes into the controls and models that BuildControls creates.
// Reveal comes last, when the signal connections exist, so a selection the tree reports for the
// home folder also reaches the field.
frmDirDisplay::frmDirDisplay(QWidget* parent)
    : ToolWindow(Design(), parent)
{
    BuildControls();
    LoadSettings();
    folderTree_->Reveal(QDir::homePath());
}

// The child widgets are deleted by the base class, after this class's own members are gone. A
// signal sent by a child at that point would run a lambda that uses those members, so the
// connections are cut here first.
frmDirDisplay::~frmDirDisplay()
{
    DisconnectChildren(this); // the field reports the end of typing when the focus goes
}

void frmDirDisplay::BuildControls()
{
    // The names passed to Apply, Make and HeadingOf are spelled as in kControls, so renaming a
    // control means changing both places.
    ControlBuilder ui(this, kControls);
    folderTree_ = new FolderTree(this);
    folderTree_->setFixedWidth(TwipsToPixels(kTreeWidth));
    ui.Apply(folderTree_, "FolderTree");
    hdgDirectory_ = ui.HeadingOf("FolderTree");

    // The folder chosen in the tree, or typed, pasted or dropped here (the tree follows it).
    lblDirectory_ = new FolderField(this);
    // A long path is clipped rather than widening the window; the tooltip shows it all.
    lblDirectory_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblDirectory_->setMinimumHeight(TwipsToPixels(315));
    ui.Apply(lblDirectory_, "lblDirectory");

    QGroupBox* fraFolders = BuildFoldersFrame(ui);
    QGroupBox* fraFiles = BuildFilesFrame(ui);
    QGroupBox* fraFormat = BuildFormatFrame(ui);

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    // Ignored horizontally, so that a long status text cannot widen the window; Display shortens
    // the text to the width the label has.
    lblStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ShowsData(lblStatus_, QStringLiteral("Status"));
    cmdDisplay_ = ui.Make<QPushButton>("cmdDisplay");
    cmdClose_ = ui.Make<QPushButton>("cmdClose");
    // Called after the frames and both buttons are made, so each control listed in kControls
    // exists by now.
    ui.SetTabOrder();

    // The tree runs down to the bottom edge; the frames keep their place at the top right and
    // the two buttons sit in the bottom-right corner.
    const int margin = TwipsToPixels(kMargin);
    const Qt::Alignment top = Qt::AlignTop;
    QVBoxLayout* left = LayColumn({hdgDirectory_, {folderTree_, 1}}, TwipsToPixels(30));
    QHBoxLayout* frames
        = LayRow({{fraFolders, 0, top}, {fraFiles, 0, top}, Stretch()}, TwipsToPixels(120));
    QVBoxLayout* right
        = LayColumn({lblDirectory_, frames, LayRow({fraFormat, Stretch()}), Stretch(),
                        LayRow({{lblStatus_, 1}, cmdDisplay_, cmdClose_}, margin)},
            TwipsToPixels(120), QMargins(0, 0, 0, margin));
    // Only the right part has a stretch factor, so extra width goes to it and the tree keeps its
    // fixed width. The bottom margin is 0 to let the tree reach the edge; the right column brings
    // its own bottom margin for the buttons.
    LayRowOn(this, {left, {right, 1}}, margin,
        QMargins(TwipsToPixels(75), TwipsToPixels(75), margin, 0));

    // While followingField_ is set, the selection comes from the field itself, and writing it back
    // would replace the text the user typed.
    connect(folderTree_, &FolderTree::FolderSelected, this, [this](const QString& folder) {
        if (!followingField_)
            lblDirectory_->SetFolder(folder);
    });
    connect(lblDirectory_, &FolderField::FolderChanged, this, [this](const QString& folder) {
        // What was typed stays as it was typed; the tree only shows it.
        followingField_ = true;
        // The flag covers only selections reported during this call; one reported after it returns
        // would be copied into the field.
        folderTree_->Select(folder);
        followingField_ = false;
    });
    connect(cmdDisplay_, &QPushButton::clicked, this, &frmDirDisplay::Display);
    connect(cmdClose_, &QPushButton::clicked, this, &frmDirDisplay::CloseWindow);
}

QGroupBox* frmDirDisplay::BuildFoldersFrame(ControlBuilder& ui)
{
    auto* frame = ui.Make<QGroupBox>("fraFolders");
    chkIncludeFolders_ = ui.Make<QCheckBox>("chkIncludeFolders", frame);
    chkSubfolders_ = ui.Make<QCheckBox>("chkSubfolders", frame);
    // Must come before PropertyListLayout, which takes the heading, view and buttons from
    // folderInfo_.
    BuildPropertyList(ui, folderInfo_, "lvwFolderInfo", "cmdMoveFolderInfo", frame);
    LayColumnOn(frame, {chkIncludeFolders_, chkSubfolders_, PropertyListLayout(folderInfo_)});
    return frame;
}

QGroupBox* frmDirDisplay::BuildFilesFrame(ControlBuilder& ui)
{
    auto* frame = ui.Make<QGroupBox>("fraFiles");
    chkIncludeFiles_ = ui.Make<QCheckBox>("chkIncludeFiles", frame);
    BuildPropertyList(ui, fileInfo_, "lvwFileInfo", "cmdMoveFileInfo", frame);
    // The layout starts with the check box alone, and the gap and the list are appended. The gap
    // is one check box height plus one spacing, because a spacer item gets no spacing of its own:
    // with a height of 20 and a spacing of 6 it is 26 pixels.
    QVBoxLayout* layout = LayColumnOn(frame, {chkIncludeFiles_});
    // Where the folders frame has its second check box, so the two lists line up.
    layout->addSpacing(chkIncludeFiles_->sizeHint().height() + layout->spacing());
    layout->addLayout(PropertyListLayout(fileInfo_));
    return frame;
}

void frmDirDisplay::BuildPropertyList(ControlBuilder& ui, PropertyListControls& list,
    const char* listName, const char* buttonName, QGroupBox* frame)
{
    list.model = new PropertyListModel(this);
    list.view = ui.Make<QTreeView>(listName, frame);
    // setModel gives the view a new selection model, so the selectionChanged connection at the end
    // of this method has to be made after it.
    list.view->setModel(list.model);
    list.view->setHeaderHidden(true);
    ShapeAsList(list.view, ListRows::Cells);
    // SelectedRow and MoveSelected work on one row, which this mode guarantees.
    list.view->setSelectionMode(QAbstractItemView::SingleSelection);
    list.view->setFixedSize(TwipsToPixels(kListWidth), TwipsToPixels(kListHeight));
    // Resize events of the view go through eventFilter, which recognizes the view by the pointer
    // stored in list.view, so that pointer is set first.
    list.view->installEventFilter(this);
    list.heading = ui.HeadingOf(listName);

    const std::array<QStyle::StandardPixmap, 2> arrows {QStyle::SP_ArrowUp, QStyle::SP_ArrowDown};
    // The index ties name, arrow and direction together: for the folder list, 0 makes
    // cmdMoveFolderInfo_0 with the up arrow and 1 makes cmdMoveFolderInfo_1 with the down arrow.
    // MoveSelected relies on the same numbering.
    for (size_t i = 0; i < list.move.size(); ++i) {
        auto* button = ui.Make<QPushButton>(
            QStringLiteral("%1_%2").arg(QLatin1String(buttonName)).arg(i), frame);
        button->setIcon(style()->standardIcon(arrows[i]));
        button->setFixedSize(TwipsToPixels(kMoveButtonSide), TwipsToPixels(kMoveButtonSide));
        list.move[i] = button;
        // The index is captured by value because the loop variable is gone by the time the button
        // is clicked.
        connect(button, &QPushButton::clicked, this,
            [this, &list, i] { MoveSelected(list, static_cast<int>(i)); });
    }
    connect(list.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this, &list] { UpdateMoveButtons(list); });
}

QLayout* frmDirDisplay::PropertyListLayout(const PropertyListControls& list)
{
    // The up button beside the top of the list, the down button beside its bottom.
    QVBoxLayout* moves = LayColumn({list.move[0], Stretch(), list.move[1]});
    QHBoxLayout* row = LayRow({list.view, moves}, TwipsToPixels(60));
    return LayColumn({list.heading, row}, TwipsToPixels(30));
}

QGroupBox* frmDirDisplay::BuildFormatFrame(ControlBuilder& ui)
{
    auto* frame = ui.Make<QGroupBox>("fraFormat");
    QHBoxLayout* layout = LayRowOn(frame, {}, TwipsToPixels(240));
    // The radio buttons share the frame as parent, which makes Qt keep at most one of them
    // checked. Their position in optFormat_ is the formatIndex of a request.
    for (size_t i = 0; i < optFormat_.size(); ++i) {
        optFormat_[i] = ui.Make<QRadioButton>(QStringLiteral("optFormat_%1").arg(i), frame);
        layout->addWidget(optFormat_[i]);
    }
    return frame;
}

void frmDirDisplay::LoadSettings()
{
    const DirDisplayRequest start = DirDisplayRequest::FromSettings();
    // With three buttons, a stored index of 0 to 2 checks one; -1 or 3 checks none instead of
    // reading outside the array.
    if (start.formatIndex >= 0 && start.formatIndex < static_cast<int>(optFormat_.size()))
        optFormat_[static_cast<size_t>(start.formatIndex)]->setChecked(true);
    chkIncludeFolders_->setChecked(start.includeFolders);
    chkIncludeFiles_->setChecked(start.includeFiles);
    chkSubfolders_->setChecked(start.includeSubfolders);
    folderInfo_.model->SetProperties(start.folderProperties);
    fileInfo_.model->SetProperties(start.fileProperties);
    // Filling a model need not signal a selection change, so the buttons are set by hand; with no
    // row selected both are off.
    UpdateMoveButtons(folderInfo_);
    UpdateMoveButtons(fileInfo_);
}

// The reverse of LoadSettings, with the folder added. Fields that have no control here, such as
// xmlType, keep the values of a new request; Display calls ReadOutputSettings afterwards, Unload
// does not.
DirDisplayRequest frmDirDisplay::RequestFromControls() const
{
    DirDisplayRequest request;
    request.folder = ToUtf8(lblDirectory_->Folder());
    request.formatIndex = GetSelectedOptionIndex({optFormat_.begin(), optFormat_.end()});
    request.includeFolders = chkIncludeFolders_->isChecked();
    request.includeSubfolders = chkSubfolders_->isChecked();
    request.includeFiles = chkIncludeFiles_->isChecked();
    request.folderProperties = folderInfo_.model->Properties();
    request.fileProperties = fileInfo_.model->Properties();
    return request;
}

namespace {

// The selected entry's row, or -1.
int SelectedRow(const QTreeView* view)
{
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

} // namespace

// With three entries, row 0 allows only down, row 1 both and row 2 only up. Without a selection
// the row is -1 and both go off; in an empty list last is -1 as well, which is why the down button
// also tests for row >= 0.
void frmDirDisplay::UpdateMoveButtons(const PropertyListControls& list)
{
    const int row = SelectedRow(list.view);
    const int last = list.model->rowCount() - 1;
    list.move[0]->setEnabled(row >= 1);
    list.move[1]->setEnabled(row >= 0 && row != last);
}

void frmDirDisplay::MoveSelected(const PropertyListControls& list, int buttonIndex)
{
    const int row = SelectedRow(list.view);
    const int step = buttonIndex == 0 ? -1 : 1;
    // The selection follows the entry, so repeated clicks carry the same one along: moving row 2
    // up selects row 1. If MoveEntry refuses, the current row stays as it is.
    if (row >= 0 && list.model->MoveEntry(row, step)) {
        const QModelIndex moved = list.model->index(row + step);
        list.view->setCurrentIndex(moved);
        list.view->scrollTo(moved);
    }
    // If the move has already carried the selection along, setCurrentIndex changes nothing and no
    // signal arrives, so the buttons are refreshed here.
    UpdateMoveButtons(list);
    // At the end of the list the pressed button goes off; the list keeps the keyboard.
    if (!list.move[static_cast<size_t>(buttonIndex)]->isEnabled())
        list.view->setFocus(Qt::OtherFocusReason);
}

void frmDirDisplay::Display()
{
    // A request made during a run is dropped, not queued.
    if (run_)
        return;
    lblDirectory_->FinishTyping(); // Alt+D from the field: what was typed, as Enter takes it
    DirDisplayRequest request = RequestFromControls();
    // A refusal returns before anything has started, so the button and the status line need no
    // resetting.
    if (const CheckResult refusal = request.Check()) {
        ShowRefusal(*refusal);
        return;
    }
    // The options dialog may have changed these since the window opened.
    request.ReadOutputSettings();

    // The work function captures neither the window nor the request, only the four values it
    // needs, so changing the controls during a run does not affect it. Progress and stopping go
    // through context.Hooks(). Widgets are left to the end function and the Progress handler.
    BackgroundRun* run = RunInBackground<DisplayOutput>(
        this, run_, RunCursor::Busy,
        [options = request.Options(), format = request.Format(), xmlType = request.xmlType,
            delimiter = request.Delimiter()](RunContext& context) {
            return WriteDirectoryDisplay(options, format, xmlType, delimiter, context.Hooks());
        },
        [this](const RunEnd<DisplayOutput>& end) {
            // The controls are restored however the run ended. An error, a stop or a Stopped
            // outcome ends here, so no file is opened and DisplayFinished is not sent.
            SetRunning(false);
            if (end.error.empty() && !end.stopped && end.result.outcome != DisplayOutcome::Stopped)
                FinishDisplay(end.result);
        });
    connect(run, &BackgroundRun::Progress, this, [this](const QString& folder) {
        const QString text = QStringLiteral("Reading ") + folder;
        // Shortened in the middle, so the beginning of the text and the innermost folder both stay
        // readable; the tooltip has the full path.
        lblStatus_->setText(
            lblStatus_->fontMetrics().elidedText(text, Qt::ElideMiddle, lblStatus_->width()));
        lblStatus_->setToolTip(text);
    });
    // The end function has to run later than this line; if it came first, the Display button would
    // stay off.
    SetRunning(true);
}

void frmDirDisplay::SetRunning(bool running)
{
    // Read before the button is disabled, because Qt takes the keyboard focus away from a disabled
    // widget.
    const bool hadFocus = cmdDisplay_->hasFocus();
    cmdDisplay_->setEnabled(!running);
    if (running) {
        if (hadFocus)
            cmdClose_->setFocus(Qt::OtherFocusReason);
        return;
    }
    lblStatus_->clear();
    lblStatus_->setToolTip(QString());
    // Focus goes back only from Close, where the start of the run put it; if the user has moved to
    // another control, it stays there.
    if (cmdClose_->hasFocus())
        cmdDisplay_->setFocus(Qt::OtherFocusReason);
}

void frmDirDisplay::FinishDisplay(const DisplayOutput& output)
{
    // Becomes null when the window is deleted, which can happen while a message waits for its
    // answer. It is tested before the file is opened and again before the signal is sent.
    const QPointer<frmDirDisplay> alive(this);
    if (output.outcome == DisplayOutcome::WriteFailed) {
        Notify(WriteFailedMessage(output.writeError));
    } else {
        // A stylesheet failure is reported first, but the output file is still opened.
        if (output.xslFailure)
            Notify(XslFailureMessage(*output.xslFailure));
        if (!alive)
            return;
        ShellOpenFile(this, output.path);
        if (!output.unreadable.empty())
            Notify(UnreadablePathsMessage(output.unreadable));
    }
    if (alive)
        Q_EMIT DisplayFinished();
}

void frmDirDisplay::Notify(const NoticeMessage& notice)
{
    const QString title = notice.title.empty() ? windowTitle() : FromUtf8(notice.title);
    ShowMessage(this, title, FromUtf8(notice.text), notice.icon);
}

bool frmDirDisplay::eventFilter(QObject* watched, QEvent* event)
{
    // The cast relies on the comparison, since both pointers are QTreeView. The event is not
    // consumed here: it goes on to the base class, whose answer decides whether the view receives
    // it.
    if (event->type() == QEvent::Resize
        && (watched == folderInfo_.view || watched == fileInfo_.view))
        ListView_ColumnResize(static_cast<QTreeView*>(watched), {0.99999});
    return ToolWindow::eventFilter(watched, event);
}

void frmDirDisplay::Unload()
{
    // The walk stops at its next folder and then writes and opens nothing.
    run_.RequestStop();
    // The values are read from the controls, so this has to happen while they still exist.
    if (DirDisplayRequest::SaveFormValues())
        RequestFromControls().SaveToSettings();
}

} // namespace parvane
