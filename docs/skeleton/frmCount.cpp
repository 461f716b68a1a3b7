/*
 * Builds the count window and runs CountEntries in the background through run_. Count checks the
 * folder, disables the button and starts the run; the end callback enables the button again, shows
 * the closing text and emits CountFinished. Unload asks a running count to stop and remembers the
 * folder.
 */
#include "count/frmCount.h"

#include "common/Utf8.h"
#include "controls/ControlBuilder.h"
#include "controls/uctSelectDir.h"

#include <QLabel>
#include <QPushButton>

namespace parvane {

namespace {

// The controls in tab order.
const ControlDesign kControls[] = {
    Control("uctFolder"),
    Control("cmdCount").Text("C&ount"),
    Control("cmdClose").Text("&Close"),
};

} // namespace

ToolWindowDesign frmCount::Design()
{
    ToolWindowDesign design;
    design.objectName = QStringLiteral("frmCount");
    design.caption = QStringLiteral("Count Files");
    design.iconKey = QStringLiteral("Count");
    design.innerSize = QSize(480, 160);
    design.leastOuterSize = QSize(360, 160);
    design.defaultButton = QStringLiteral("cmdCount");
    design.cancelButton = QStringLiteral("cmdClose");
    return design;
}

frmCount::frmCount(QWidget* parent)
    : ToolWindow(Design(), parent)
{
    ControlBuilder ui(this, kControls);
    uctFolder_ = new uctSelectDir(this);
    ui.Apply(uctFolder_, "uctFolder");
    uctFolder_->SetCaption(QStringLiteral("Folder to count"));
    uctFolder_->SetFolder(FromUtf8(CountRequest::FromSettings().folder));
    cmdCount_ = ui.Make<QPushButton>("cmdCount");
    cmdClose_ = ui.Make<QPushButton>("cmdClose");
    lblResult_ = new QLabel(this);
    lblResult_->setObjectName(QStringLiteral("lblResult"));
    ShowsData(lblResult_, QStringLiteral("Result"));
    ui.SetTabOrder();

    LayColumnOn(this, {uctFolder_, {lblResult_, 1}, LayRow({Stretch(), cmdCount_, cmdClose_})});
    connect(cmdCount_, &QPushButton::clicked, this, &frmCount::Count);
    connect(cmdClose_, &QPushButton::clicked, this, &frmCount::CloseWindow);
}

void frmCount::Count()
{
    // One count at a time: a request made while run_ is occupied is dropped.
    if (run_)
        return;
    CountRequest request;
    request.folder = ToUtf8(uctFolder_->Folder());
    // Checked before the button is disabled, so a refusal leaves the window ready for another try.
    if (const CheckResult refusal = request.Check()) {
        ShowRefusal(*refusal);
        return;
    }
    cmdCount_->setEnabled(false);
    // The work gets a copy of what it needs, never the window.
    BackgroundRun* run = RunInBackground<CountResult>(
        this, run_, RunCursor::Busy,
        [folder = request.folder](
            RunContext& context) { return CountEntries(folder, context.Hooks()); },
        [this](const RunEnd<CountResult>& end) {
            cmdCount_->setEnabled(true);
            // Without a complete count there is no closing text and no CountFinished; the label
            // keeps whatever it showed last.
            if (end.stopped || !end.error.empty())
                return; // an unexpected error has been told already
            lblResult_->setText(FromUtf8(CountRequest::ClosingText(end.result)));
            Q_EMIT CountFinished();
        });
    // Progress goes to the same label, which the closing text overwrites at the end.
    connect(run, &BackgroundRun::Progress, lblResult_, &QLabel::setText);
}

void frmCount::Unload()
{
    run_.RequestStop();
    // Stored without Check, so an empty or vanished folder is remembered as well.
    CountRequest request;
    request.folder = ToUtf8(uctFolder_->Folder());
    request.SaveToSettings();
}

} // namespace parvane
