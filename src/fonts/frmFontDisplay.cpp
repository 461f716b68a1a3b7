#include "fonts/frmFontDisplay.h"

#include "common/FileSystem.h"
#include "common/FormStuff.h"
#include "common/Shell.h"
#include "common/Utf8.h"
#include "controls/frmImages.h"
#include "fonts/FontList.h"
#include "fonts/FontListModel.h"
#include "fonts/PageFiller.h"
#include "fonts/SampleDocument.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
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

// A picture check box of the styles: the letter drawn in the style it switches on.
QToolButton* MakeStyleToggle(const char* objectName, const QString& tip, const QString& letter,
    void (QFont::*style)(bool), QWidget* parent)
{
    auto* toggle = new QToolButton(parent);
    toggle->setObjectName(QLatin1String(objectName));
    toggle->setCheckable(true);
    toggle->setText(letter);
    toggle->setToolTip(tip);
    toggle->setAccessibleName(tip);
    toggle->setFocusPolicy(Qt::StrongFocus);
    QFont font = toggle->font();
    (font.*style)(true);
    toggle->setFont(font);
    return toggle;
}

QToolButton* MakePictureButton(
    const char* objectName, const QString& tip, const char* iconKey, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setIcon(frmImages::instance().GetIcon(QLatin1String(iconKey)));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

frmFontDisplay::frmFontDisplay(QWidget* parent, FontLoader load)
    : ToolWindow(Design(), parent)
{
    BuildControls();
    LoadFonts(std::move(load));
}

frmFontDisplay::~frmFontDisplay() = default;

void frmFontDisplay::BuildControls()
{
    const auto px = [this](int lengthTwips) { return TwipsToPixels(lengthTwips, this); };

    // Created in tab order.
    txtText_ = new QPlainTextEdit(QString::fromLatin1(kDefaultSampleText), this);
    txtText_->setObjectName(QStringLiteral("txtText"));
    txtText_->setTabChangesFocus(true);
    txtText_->setFixedHeight(px(1100));
    auto* hdgText
        = MakeHeading(QStringLiteral("&Text to sample"), QStringLiteral("hdgText"), txtText_, this);
    txtText_->setAccessibleName(QStringLiteral("Text to sample"));

    auto* tlbText = new QToolBar(this);
    tlbText->setObjectName(QStringLiteral("tlbText"));
    tlbText->setToolButtonStyle(Qt::ToolButtonTextOnly);
    presets_ = new QToolButton(tlbText);
    presets_->setObjectName(QStringLiteral("Presets"));
    presets_->setText(QStringLiteral("Presets"));
    presets_->setAccessibleName(QStringLiteral("Presets"));
    presets_->setPopupMode(QToolButton::InstantPopup);
    presets_->setFocusPolicy(Qt::StrongFocus);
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
        const QString preset = QLatin1String(key);
        connect(entry, &QAction::triggered, this, [this, preset] { ApplyPreset(preset); });
    }
    presets_->setMenu(presetMenu);
    tlbText->addWidget(presets_);

    txtFontSize_ = new QLineEdit(QString::fromLatin1(kDefaultFontSize), this);
    txtFontSize_->setObjectName(QStringLiteral("txtFontSize"));
    txtFontSize_->setMaxLength(kFontSizeMaxLength);
    txtFontSize_->setFixedWidth(px(600));
    auto* hdgFontSize = MakeHeading(
        QStringLiteral("Si&ze (points)"), QStringLiteral("hdgFontSize"), txtFontSize_, this);
    txtFontSize_->setAccessibleName(QStringLiteral("Size (points)"));

    chkBold_ = MakeStyleToggle(
        "chkBold", QStringLiteral("Bold"), QStringLiteral("B"), &QFont::setBold, this);
    chkItalic_ = MakeStyleToggle(
        "chkItalic", QStringLiteral("Italics"), QStringLiteral("I"), &QFont::setItalic, this);
    chkUnderline_ = MakeStyleToggle("chkUnderline", QStringLiteral("Underline"),
        QStringLiteral("U"), &QFont::setUnderline, this);
    chkStrikethru_ = MakeStyleToggle("chkStrikethru", QStringLiteral("Strike-thru"),
        QStringLiteral("S"), &QFont::setStrikeOut, this);

    fonts_ = new FontListModel(this);
    lvwFonts_ = new QTreeView(this);
    lvwFonts_->setObjectName(QStringLiteral("lvwFonts"));
    lvwFonts_->setHeaderHidden(true);
    lvwFonts_->setRootIsDecorated(false);
    lvwFonts_->setItemsExpandable(false);
    lvwFonts_->setUniformRowHeights(true);
    lvwFonts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwFonts_->setModel(fonts_);
    lvwFonts_->header()->setStretchLastSection(false);
    lvwFonts_->installEventFilter(this);
    hdgFonts_ = MakeHeading(QStringLiteral("&Fonts"), QStringLiteral("hdgFonts"), lvwFonts_, this);
    lvwFonts_->setAccessibleName(QStringLiteral("Fonts"));

    cmdAll_[0] = MakePictureButton("cmdAll_0", QStringLiteral("Check all fonts"), "CheckAll", this);
    cmdAll_[1]
        = MakePictureButton("cmdAll_1", QStringLiteral("Uncheck all fonts"), "UncheckAll", this);
    cmdSample_ = MakeToolButton(QStringLiteral("&Sample"), QStringLiteral("cmdSample"), this);
    cmdClose_ = MakeToolButton(QStringLiteral("&Close"), QStringLiteral("cmdClose"), this);
    cmdSample_->setMinimumSize(px(1100), px(375));
    cmdClose_->setMinimumSize(px(1100), px(375));

    webSample_ = new QTextBrowser(this);
    webSample_->setObjectName(QStringLiteral("webSample"));
    webSample_->setAccessibleName(QStringLiteral("Sample page"));
    webSample_->setOpenLinks(false);

    // Layout: the fields in a column on the left, the list taking its spare height and the
    // buttons at its foot; the page fills the rest of the window to its right and bottom edges.
    auto* styles = new QHBoxLayout;
    styles->setSpacing(px(30));
    styles->addWidget(txtFontSize_);
    styles->addSpacing(px(120));
    for (QToolButton* toggle : {chkBold_, chkItalic_, chkUnderline_, chkStrikethru_})
        styles->addWidget(toggle);
    styles->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(px(60));
    buttons->addWidget(cmdAll_[0]);
    buttons->addWidget(cmdAll_[1]);
    buttons->addStretch(1);
    buttons->addWidget(cmdSample_);
    buttons->addWidget(cmdClose_);

    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(px(120), px(120), px(120), px(120));
    fields->setSpacing(px(30));
    fields->addWidget(hdgText);
    fields->addWidget(txtText_);
    fields->addWidget(tlbText);
    fields->addSpacing(px(60));
    fields->addWidget(hdgFontSize);
    fields->addLayout(styles);
    fields->addSpacing(px(60));
    fields->addWidget(hdgFonts_);
    fields->addWidget(lvwFonts_, 1);
    fields->addLayout(buttons);

    auto* page = new QVBoxLayout;
    page->setContentsMargins(0, px(120), 0, 0);
    page->addWidget(webSample_);

    auto* form = new QHBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addLayout(fields, 0);
    form->addLayout(page, 1);
    const int column = px(4200);
    for (QWidget* field : {static_cast<QWidget*>(txtText_), static_cast<QWidget*>(lvwFonts_)})
        field->setFixedWidth(column);

    setTabOrder(txtText_, presets_);
    setTabOrder(presets_, txtFontSize_);
    setTabOrder(txtFontSize_, chkBold_);
    setTabOrder(chkBold_, chkItalic_);
    setTabOrder(chkItalic_, chkUnderline_);
    setTabOrder(chkUnderline_, chkStrikethru_);
    setTabOrder(chkStrikethru_, lvwFonts_);
    setTabOrder(lvwFonts_, cmdAll_[0]);
    setTabOrder(cmdAll_[0], cmdAll_[1]);
    setTabOrder(cmdAll_[1], cmdSample_);
    setTabOrder(cmdSample_, cmdClose_);
    setTabOrder(cmdClose_, webSample_);

    connect(cmdAll_[0], &QToolButton::clicked, this, [this] { fonts_->SetAllChecked(true); });
    connect(cmdAll_[1], &QToolButton::clicked, this, [this] { fonts_->SetAllChecked(false); });
    connect(cmdSample_, &QPushButton::clicked, this, &frmFontDisplay::Sample);
    connect(cmdClose_, &QPushButton::clicked, this, &frmFontDisplay::CloseWindow);
    connect(txtText_, &QPlainTextEdit::textChanged, this, &frmFontDisplay::MarkLackingFaces);
}

void frmFontDisplay::LoadFonts(FontLoader load)
{
    cmdSample_->setEnabled(false);
    using Loaded = std::shared_ptr<const FontList>;
    RunInBackground<Loaded>(
        this, load_, RunCursor::Busy,
        [load = std::move(load)](RunContext&) {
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
            MarkLackingFaces();
        });
}

void frmFontDisplay::Unload()
{
    closing_ = true;
    if (filler_)
        filler_->Stop();
    load_.RequestStop();
    sample_.RequestStop();
    marks_.RequestStop();
}

bool frmFontDisplay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvwFonts_ && event->type() == QEvent::Resize)
        ListView_ColumnResize(lvwFonts_, {0.99999});
    return ToolWindow::eventFilter(watched, event);
}

void frmFontDisplay::ApplyPreset(const QString& key)
{
    if (const std::optional<std::string> text = PresetText(ToUtf8(key)))
        txtText_->setPlainText(FromUtf8(*text));
}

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

// A page read into a document on the worker thread, handed to the user-interface thread. A
// page the window never took is deleted on the thread it was handed to.
struct SamplePage {
    QTextDocument* document = nullptr;
    std::string readError; // the page was written but could not be read back

    ~SamplePage()
    {
        if (document)
            document->deleteLater();
    }
};

void frmFontDisplay::Sample()
{
    if (sample_ || load_)
        return;
    const FontSampleRequest request = RequestFromControls();
    if (const CheckResult refusal = request.Check(Asker())) {
        ShowRefusal(*refusal);
        return;
    }
    cmdSample_->setEnabled(false);
    struct Sampled {
        FontSampleResult result;
        std::shared_ptr<SamplePage> page = std::make_shared<SamplePage>();
    };
    // The page is read back as the browser would read it, but here: parsing the page of
    // thousands of fonts would hold the user-interface thread long enough to be felt.
    QThread* shownOn = thread();
    // The faces are the list's, kept alive by the list the run holds.
    RunInBackground<Sampled>(
        this, sample_, RunCursor::Busy,
        [request, shownOn, fonts = fonts_->Fonts(), faces = fonts_->CheckedItems()](
            RunContext& context) {
            Sampled sampled;
            sampled.result = request.WritePage(context.Hooks());
            const FontSampleResult& result = sampled.result;
            if (result.outcome != FontSampleOutcome::Written || context.StopRequested())
                return sampled;
            std::string html;
            try {
                html = gFSO().ReadFile(result.path);
            } catch (const FsError& failure) {
                sampled.page->readError = failure.description();
                return sampled;
            }
            sampled.page->document = ParseSamplePage(
                FromUtf8(html), QUrl::fromLocalFile(FromUtf8(result.path)), faces, shownOn);
            return sampled;
        },
        [this](RunEnd<Sampled>& end) {
            if (!end.stopped && end.error.empty())
                ShowPage(end.result.result, *end.result.page);
            cmdSample_->setEnabled(true);
            Q_EMIT SampleFinished();
        });
}

void frmFontDisplay::ShowPage(const FontSampleResult& result, SamplePage& page)
{
    if (result.outcome == FontSampleOutcome::WriteFailed || !page.readError.empty()) {
        Tell(FromUtf8(page.readError.empty() ? SamplePageNotWrittenMessage(result)
                                             : SamplePageNotShownMessage(page.readError)),
            MsgIcon::Exclamation);
        return;
    }
    if (result.outcome != FontSampleOutcome::Written || !page.document)
        return;
    if (filler_) {
        filler_->Stop(); // the page before may still be coming in
        filler_->deleteLater();
    }
    filler_ = new PageFiller(webSample_, page.document, this);
    page.document = nullptr;
    connect(filler_, &PageFiller::Filled, this, &frmFontDisplay::PageShown);
    filler_->Start();
    shownAddress_ = FromUtf8(result.path);
}

bool frmFontDisplay::IsSampling() const
{
    return sample_.IsBusy() || (filler_ && filler_->IsFilling());
}

QString frmFontDisplay::ShownAddress() const
{
    return shownAddress_;
}

void frmFontDisplay::PrintData()
{
    ShellOpenFile(this, ToUtf8(ShownAddress()));
}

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
    marksWanted_ = false;
    const std::string text = ToUtf8(txtText_->toPlainText());
    using Counts = std::optional<std::vector<int>>;
    RunInBackground<Counts>(
        this, marks_, RunCursor::Normal,
        [fonts = fonts_->Fonts(), text](
            RunContext& context) { return fonts->MissingCharacterCounts(text, context.Hooks()); },
        [this](RunEnd<Counts>& end) {
            if (marksWanted_ && !closing_) {
                StartMarks();
                return;
            }
            if (!end.stopped && end.result) {
                fonts_->SetMissingCounts(std::move(*end.result));
                Q_EMIT MarksUpdated();
            }
        });
}

} // namespace parvane
