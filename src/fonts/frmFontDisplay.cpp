/*
 * Runs the font sample window: the user checks fonts, sets text, size and styles, and a page is
 * written to a file and shown beside them. Three kinds of background run do the slow work, loading
 * the list, writing a page and counting the characters each face lacks, and their results are put
 * into the controls when they end. Requests that come during a run are remembered in a flag and
 * served once, with the newest input, when it ends. After Unload sets closing_, no remembered
 * request is started.
 */
#include "fonts/frmFontDisplay.h"

#include "common/FileSystem.h"
#include "common/FormStuff.h"
#include "common/Shell.h"
#include "common/Teardown.h"
#include "common/Utf8.h"
#include "controls/ControlBuilder.h"
#include "controls/frmImages.h"
#include "fonts/FontList.h"
#include "fonts/FontListModel.h"
#include "fonts/SampleView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace parvane {

namespace {

ToolWindowDesign Design()
{
    ToolWindowDesign design;
    design.objectName = QStringLiteral("frmFontDisplay");
    design.caption = QString::fromLatin1(kFontSampleCaption);
    design.iconKey = QStringLiteral("FontDisplay");
    design.innerSize = QSize(TwipsToPixels(11000), TwipsToPixels(7600));
    design.followChildMaximized = true;
    return design;
}

// The controls in tab order; the page comes last.
const ControlDesign kControls[] = {
    Control("txtText").Text(kDefaultSampleText).Heading("hdgText", "&Text to sample"),
    Control("Presets").Text("Presets").Named("Presets"),
    Control("txtFontSize").Text(kDefaultFontSize).Heading("hdgFontSize", "Si&ze (points)"),
    Control("chkBold").Text("B").Tip("Bold").Named("Bold"),
    Control("chkItalic").Text("I").Tip("Italics").Named("Italics"),
    Control("chkUnderline").Text("U").Tip("Underline").Named("Underline"),
    Control("chkStrikethru").Text("S").Tip("Strike-thru").Named("Strike-thru"),
    Control("txtFilter")
        .Tip("Show only the fonts whose names hold this text")
        .Named("Filter fonts"),
    Control("lvwFonts").Heading("hdgFonts", "&Fonts"),
    Control("cmdAll_0").Tip("Check all fonts").Icon("CheckAll"),
    Control("cmdAll_1").Tip("Uncheck all fonts").Icon("UncheckAll"),
    Control("cmdSample").Text("&Sample").Least(1100, 375),
    Control("cmdClose").Text("&Close").Least(1100, 375),
    Control("webSample").Named("Sample page"),
};

// A picture check box of the styles: the letter drawn in the style it switches on.
QToolButton* MakeStyleToggle(ControlBuilder& ui, const char* name, void (QFont::*style)(bool))
{
    auto* toggle = ui.Make<QToolButton>(name);
    toggle->setCheckable(true);
    QFont font = toggle->font();
    (font.*style)(true);
    toggle->setFont(font);
    return toggle;
}

} // namespace

// The controls must exist first: LoadFonts disables the Sample button at once and fills the list
// when its run ends.
frmFontDisplay::frmFontDisplay(QWidget* parent, FontLoader load)
    : ToolWindow(Design(), parent)
{
    BuildControls();
    LoadFonts(std::move(load));
}

// The child widgets are deleted by the base class after this body, when the form's own members are
// already gone; a signal that reached one of its slots then would use them.
frmFontDisplay::~frmFontDisplay()
{
    DisconnectChildren(this);
}

// The text, size and style signals are connected last, once the controls are made and laid out, so
// that building them runs none of those slots.
void frmFontDisplay::BuildControls()
{
    const auto px = [this](int lengthTwips) { return TwipsToPixels(lengthTwips, this); };
    ControlBuilder ui(this, kControls);

    txtText_ = ui.Make<QPlainTextEdit>("txtText");
    txtText_->setTabChangesFocus(true);
    txtText_->setFixedHeight(px(1100));

    auto* tlbText = new QToolBar(this);
    tlbText->setObjectName(QStringLiteral("tlbText"));
    tlbText->setToolButtonStyle(Qt::ToolButtonTextOnly);
    presets_ = ui.Make<QToolButton>("Presets", tlbText);
    presets_->setPopupMode(QToolButton::InstantPopup);
    auto* presetMenu = new QMenu(presets_);
    presetMenu->setObjectName(QStringLiteral("mnuPresets"));
    const std::pair<const char*, const char*> presets[] = {
        {"QBF", "The quick brown fox..."},
        {"ASC127", "ASCII 32 - 127"},
        {"ASC255", "ASCII 32 - 255"},
    };
    for (const auto& [key, caption] : presets) {
        QAction* entry = presetMenu->addAction(QString::fromLatin1(caption));
        entry->setObjectName(QLatin1String(key));
        // Held by value in the lambda, since the menu entry can be chosen long after this loop has
        // ended.
        const QString preset = QLatin1String(key);
        connect(entry, &QAction::triggered, this, [this, preset] { ApplyPreset(preset); });
    }
    presets_->setMenu(presetMenu);
    tlbText->addWidget(presets_);

    txtFontSize_ = ui.Make<QLineEdit>("txtFontSize");
    txtFontSize_->setMaxLength(kFontSizeMaxLength);
    txtFontSize_->setFixedWidth(px(600));
    chkBold_ = MakeStyleToggle(ui, "chkBold", &QFont::setBold);
    chkItalic_ = MakeStyleToggle(ui, "chkItalic", &QFont::setItalic);
    chkUnderline_ = MakeStyleToggle(ui, "chkUnderline", &QFont::setUnderline);
    chkStrikethru_ = MakeStyleToggle(ui, "chkStrikethru", &QFont::setStrikeOut);

    txtFilter_ = ui.Make<QLineEdit>("txtFilter");
    txtFilter_->setPlaceholderText(QStringLiteral("Filter"));
    txtFilter_->setClearButtonEnabled(true);

    fonts_ = new FontListModel(this);
    // The filter only hides rows. The check marks are read from fonts_, the model beneath, so a
    // checked font that is filtered out is still part of the sample.
    shownFonts_ = new QSortFilterProxyModel(this);
    shownFonts_->setSourceModel(fonts_);
    shownFonts_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    lvwFonts_ = ui.Make<QTreeView>("lvwFonts");
    lvwFonts_->setHeaderHidden(true);
    ShapeAsList(lvwFonts_, ListRows::Cells);
    lvwFonts_->setModel(shownFonts_);
    // Lets eventFilter refit the column whenever the list changes size.
    lvwFonts_->installEventFilter(this);
    hdgFonts_ = ui.HeadingOf("lvwFonts");

    cmdAll_[0] = ui.Make<QToolButton>("cmdAll_0");
    cmdAll_[1] = ui.Make<QToolButton>("cmdAll_1");
    cmdSample_ = ui.Make<QPushButton>("cmdSample");
    cmdClose_ = ui.Make<QPushButton>("cmdClose");

    webSample_ = ui.Make<SampleView>("webSample");
    // Comes after the last Make, when every control named in kControls exists.
    ui.SetTabOrder();

    // Layout: the fields in a column on the left, the list taking its spare height and the
    // buttons at its foot; the page fills the rest of the window to its right and bottom edges.
    QHBoxLayout* styles = LayRow({txtFontSize_, Gap(px(120)), chkBold_, chkItalic_, chkUnderline_,
                                     chkStrikethru_, Stretch()},
        px(30));
    QHBoxLayout* buttons
        = LayRow({cmdAll_[0], cmdAll_[1], Stretch(), cmdSample_, cmdClose_}, px(60));
    QVBoxLayout* fields = LayColumn(
        {ui.HeadingOf("txtText"), txtText_, tlbText, Gap(px(60)), ui.HeadingOf("txtFontSize"),
            styles, Gap(px(60)), hdgFonts_, txtFilter_, {lvwFonts_, 1}, buttons},
        px(30), QMargins(px(120), px(120), px(120), px(120)));
    QVBoxLayout* page = LayColumn({webSample_}, -1, QMargins(0, px(120), 0, 0));
    LayRowOn(this, {fields, {page, 1}}, 0, QMargins());
    const int column = px(4200);
    for (QWidget* field : std::initializer_list<QWidget*> {txtText_, txtFilter_, lvwFonts_})
        field->setFixedWidth(column);

    connect(cmdAll_[0], &QToolButton::clicked, this, [this] { CheckShown(true); });
    connect(cmdAll_[1], &QToolButton::clicked, this, [this] { CheckShown(false); });
    connect(cmdSample_, &QPushButton::clicked, this, &frmFontDisplay::Sample);
    connect(cmdClose_, &QPushButton::clicked, this, &frmFontDisplay::CloseWindow);
    connect(txtText_, &QPlainTextEdit::textChanged, this, &frmFontDisplay::MarkLackingFaces);
    // Fixed string: what is typed is matched as it stands, so a dot or a bracket has no special
    // meaning.
    connect(txtFilter_, &QLineEdit::textChanged, shownFonts_,
        &QSortFilterProxyModel::setFilterFixedString);

    // The page shown follows the text, size and styles once they rest for a moment.
    preview_.setSingleShot(true);
    preview_.setInterval(kPreviewPauseMilliseconds);
    connect(&preview_, &QTimer::timeout, this, &frmFontDisplay::Preview);
    connect(txtText_, &QPlainTextEdit::textChanged, this, &frmFontDisplay::SchedulePreview);
    connect(txtFontSize_, &QLineEdit::textChanged, this, &frmFontDisplay::SchedulePreview);
    for (QToolButton* toggle : {chkBold_, chkItalic_, chkUnderline_, chkStrikethru_})
        connect(toggle, &QToolButton::toggled, this, &frmFontDisplay::SchedulePreview);
}

// Sample stays disabled until a list has arrived; if the run is stopped or yields no list, it
// remains so and the font list stays empty.
void frmFontDisplay::LoadFonts(FontLoader load)
{
    cmdSample_->setEnabled(false);
    using Loaded = std::shared_ptr<const FontList>;
    RunInBackground<Loaded>(
        this, load_, RunCursor::Busy,
        [load = std::move(load)](RunContext&) {
            // Runs on the worker thread, so a loader passed in must not touch widgets. An empty
            // one means the standard LoadFontList.
            return std::make_shared<const FontList>(load ? load() : LoadFontList());
        },
        [this](RunEnd<Loaded>& end) {
            if (end.stopped || !end.result)
                return;
            fonts_->SetFonts(end.result);
            const int count = end.result->count();
            hdgFonts_->setText(FromUtf8(FontsHeading(count)));
            lvwFonts_->setAccessibleName(FromUtf8(FontsHeading(count, false)));
            cmdSample_->setEnabled(true);
            Q_EMIT FontsLoaded();
            // Needs the list set above. Text edited while the fonts were loading was not marked,
            // since MarkLackingFaces does nothing without a list, so this catches up.
            MarkLackingFaces();
        });
}

// The flag is set before the stops are asked for, so that a run that ends afterwards does not
// start the next one. RequestStop only asks: the runs may still be working when this returns.
void frmFontDisplay::Unload()
{
    closing_ = true;
    preview_.stop();
    load_.RequestStop();
    sample_.RequestStop();
    marks_.RequestStop();
}

bool frmFontDisplay::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on below, as the list has to handle its own resize.
    if (watched == lvwFonts_ && event->type() == QEvent::Resize)
        ListView_ColumnResize(lvwFonts_, {0.99999});
    return ToolWindow::eventFilter(watched, event);
}

// Setting the text fires textChanged, so the marks and the preview follow as they do for typing. A
// key without a preset leaves the text alone.
void frmFontDisplay::ApplyPreset(const QString& key)
{
    if (const std::optional<std::string> text = PresetText(ToUtf8(key)))
        txtText_->setPlainText(FromUtf8(*text));
}

// Copies everything the page depends on, so the worker never reads a widget. The font names come
// in the order of CheckedItems, the same call WriteAndShow takes its faces from; the rows shown
// match the page written only while both use that order.
FontSampleRequest frmFontDisplay::RequestFromControls() const
{
    FontSampleRequest request;
    request.text = ToUtf8(txtText_->toPlainText());
    request.sizeText = ToUtf8(txtFontSize_->text());
    request.style.bold = chkBold_->isChecked();
    request.style.italic = chkItalic_->isChecked();
    request.style.underline = chkUnderline_->isChecked();
    request.style.strikethru = chkStrikethru_->isChecked();
    for (const FontListItem* face : fonts_->CheckedItems())
        request.fonts.push_back(face->text);
    return request;
}

// Without a filter the whole list is switched in one call; with one, only the rows that pass it
// change.
void frmFontDisplay::CheckShown(bool checked)
{
    if (txtFilter_->text().isEmpty()) {
        fonts_->SetAllChecked(checked);
        return;
    }
    // Positions in the filtered list are turned into positions in the full one: if only fonts 3
    // and 7 pass the filter, shown rows 0 and 1 become 3 and 7. They are gathered before any mark
    // changes, so the mapping holds throughout the loop.
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(shownFonts_->rowCount()));
    for (int row = 0; row < shownFonts_->rowCount(); ++row)
        rows.push_back(shownFonts_->mapToSource(shownFonts_->index(row, 0)).row());
    fonts_->SetChecked(rows, checked);
}

void frmFontDisplay::Sample()
{
    // One page is written at a time, and none before the fonts are there.
    if (sample_ || load_)
        return;
    const FontSampleRequest request = RequestFromControls();
    // The check may put questions to the user through Asker; a refusal is shown and the page in
    // view stays.
    if (const CheckResult refusal = request.Check(Asker())) {
        ShowRefusal(*refusal);
        return;
    }
    // The page about to be written already holds the current input, so a preview waiting on the
    // timer or on the flag would only write it again.
    preview_.stop();
    previewWanted_ = false;
    WriteAndShow(request, false);
}

// Edits are followed only once a page file is in view; with about:blank there is nothing to keep
// up to date.
void frmFontDisplay::SchedulePreview()
{
    if (shownAddress_ != QLatin1String("about:blank") && !closing_)
        preview_.start();
}

// Reads the controls when it runs, not when the edit was made, so however many edits came before,
// one page with the latest input is written.
void frmFontDisplay::Preview()
{
    if (sample_ || load_) {
        previewWanted_ = true; // once the page in hand is written
        return;
    }
    const FontSampleRequest request = RequestFromControls();
    // Questions are answered with yes here, so that typing never brings up a dialog.
    if (request.Check(AgreeToEverything))
        return; // what Sample would refuse is not shown: the page stays as it is
    WriteAndShow(request, true);
}

// Writes the page and builds its rows on a worker, then shows them when the run ends. A preview
// stays quiet: it keeps the normal cursor, reports no failed write and does not emit
// SampleFinished.
void frmFontDisplay::WriteAndShow(const FontSampleRequest& request, bool preview)
{
    cmdSample_->setEnabled(false);
    struct Sampled {
        FontSampleResult result;
        std::optional<SampleContent> content;
    };
    // The faces are the list's, kept alive by the list the run holds.
    RunInBackground<Sampled>(
        this, sample_, preview ? RunCursor::Normal : RunCursor::Busy,
        [request, fonts = fonts_->Fonts(), faces = fonts_->CheckedItems()](RunContext& context) {
            Sampled sampled;
            sampled.result = request.WritePage(context.Hooks());
            // The rows need a search for missing characters in every checked face, which is
            // skipped when there is no written page to show or a stop was asked for.
            if (sampled.result.outcome == FontSampleOutcome::Written && !context.StopRequested())
                sampled.content = MakeSampleContent(request, fonts, faces, context.Hooks());
            return sampled;
        },
        [this, preview](RunEnd<Sampled>& end) {
            // Comes before the outcome is looked at, so the button is usable again however the run
            // ended.
            cmdSample_->setEnabled(true);
            const FontSampleResult& result = end.result.result;
            // Tested first, because a stopped or failed run has no outcome to go by. The branches
            // that show nothing leave the former page and its address in place.
            if (end.stopped || !end.error.empty()) {
                // the window is closing, or the user has been told already
            } else if (result.outcome == FontSampleOutcome::WriteFailed) {
                if (!preview)
                    Tell(FromUtf8(SamplePageNotWrittenMessage(result)), MsgIcon::Exclamation);
            } else if (result.outcome == FontSampleOutcome::Written && end.result.content) {
                webSample_->SetContent(std::move(*end.result.content));
                shownAddress_ = FromUtf8(result.path);
                Q_EMIT PageShown();
            }
            if (!preview)
                Q_EMIT SampleFinished();
            if (previewWanted_ && !closing_) {
                // Cleared before the call, since Preview may set it again if it has to wait.
                previewWanted_ = false;
                Preview();
            }
        });
}

QString frmFontDisplay::ShownAddress() const
{
    return shownAddress_;
}

// Hands the last page file to the shell; the view itself is not printed.
void frmFontDisplay::PrintData()
{
    ShellOpenFile(this, ToUtf8(ShownAddress()));
}

// Keeps at most one count running. If "a", "ab" and "abc" are typed while the count for "a" runs,
// the later two only set the flag and ask for a stop; when that run ends, a single new one counts
// for "abc".
void frmFontDisplay::MarkLackingFaces()
{
    if (!fonts_->Fonts() || closing_)
        return;
    marksWanted_ = true;
    if (marks_)
        marks_.RequestStop(); // its text is out of date; the newest follows when it ends
    else
        StartMarks();
}

void frmFontDisplay::StartMarks()
{
    // Cleared as the text is read: an edit from here on sets it again and so marks this run as out
    // of date.
    marksWanted_ = false;
    const std::string text = ToUtf8(txtText_->toPlainText());
    using Counts = std::optional<std::vector<int>>;
    RunInBackground<Counts>(
        this, marks_, RunCursor::Normal,
        [fonts = fonts_->Fonts(), text](
            RunContext& context) { return fonts->MissingCharacterCounts(text, context.Hooks()); },
        [this](RunEnd<Counts>& end) {
            // A run overtaken by an edit is dropped even if it finished, because its counts belong
            // to older text.
            if (marksWanted_ && !closing_) {
                StartMarks();
                return;
            }
            // The counts are empty when the search gave up early; the marks in the list then stay
            // as they were.
            if (!end.stopped && end.result) {
                fonts_->SetMissingCounts(std::move(*end.result));
                Q_EMIT MarksUpdated();
            }
        });
}

} // namespace parvane
