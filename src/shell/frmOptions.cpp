/*
 * Builds a modal dialog with four tab pages of program-wide options, fills it from the settings
 * store, and writes the choices back on OK. The constructor creates the pages first and calls
 * LoadSettings last, because loading sets the state of widgets that must already exist. Accept
 * checks the input before its first write, so a refused OK leaves the stored values as they were.
 * LoadSettings and Accept are mirror images: section names, keys and value formats must agree
 * between them. The two delimiter buttons and their text box are tied together by DelimiterChosen,
 * which runs for user clicks and for changes made while loading.
 */
#include "shell/frmOptions.h"

#include "common/FormStuff.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "history/History.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace parvane {

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kCompare = QStringLiteral("Compare");
const QString kReplace = QStringLiteral("Replace");
const QString kDirDisplay = QStringLiteral("DirectoryDisplay");
// Zero-based position of the Directory Display page; it must follow the order of the addTab calls
// in the constructor, where that page comes fourth.
const int kDirDisplayTab = 3;
// Name of the dynamic property that holds, on a delimiter button, the text stored in the settings
// when that button is chosen.
const char kTag[] = "tag";

QCheckBox* MakeCheckBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Radio buttons with the same parent exclude one another, so the parent passed here decides which
// buttons form a set.
QRadioButton* MakeOption(const QString& name, const QString& caption, QWidget* parent)
{
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    return option;
}

// Ticks the box only when the setting converts to state 1; any other state leaves it clear. The
// default stands in when nothing is stored.
void LoadCheckBox(QCheckBox* box, const QString& section, const QString& key, int defaultValue)
{
    box->setChecked(SettingCheckState(ReadSetting(section, key, defaultValue)) == 1);
}

// The stored form of a check box, "1" or "0", which LoadCheckBox reads back.
QString CheckText(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A tab page holding the given widgets from the top, with the rest of the page empty.
QWidget* MakePage(std::initializer_list<QWidget*> widgets)
{
    // The page starts without a parent and belongs to the tab widget once addTab takes it. Adding
    // a widget to the layout makes it a child of the page, which is why callers may create their
    // widgets with a null parent.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return page;
}

} // namespace

frmOptions::frmOptions(QWidget* parent)
    : QDialog(parent)
    , sstOptions_(new QTabWidget(this))
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);

    sstOptions_->setObjectName(QStringLiteral("sstOptions"));
    sstOptions_->setUsesScrollButtons(false); // all four tabs always in view
    sstOptions_->addTab(CreateGeneralTab(), QStringLiteral("&General"));
    sstOptions_->addTab(CreateCompareTab(), QStringLiteral("Com&pare"));
    sstOptions_->addTab(CreateReplaceTab(), QStringLiteral("&Replace"));
    sstOptions_->addTab(CreateDirDisplayTab(), QStringLiteral("&Directory Display"));

    auto* cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto* cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // OK goes to Accept, not straight to QDialog::accept, so that the delimiter check can keep the
    // dialog open.
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::Accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject); // Esc does the same

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sstOptions_);
    layout->addLayout(buttons);

    // Must stay after the pages are built: it uses their widgets, and it relies on the connected
    // toggled signals to enable or disable the delimiter box.
    LoadSettings();
}

QWidget* frmOptions::CreateGeneralTab()
{
    auto* fraWindows = new QGroupBox(QStringLiteral("Windows"));
    fraWindows->setObjectName(QStringLiteral("fraWindows"));
    chkAppMax_ = MakeCheckBox(
        "chkAppMax", QStringLiteral("Maximize main window on application start"), fraWindows);
    chkChildMax_ = MakeCheckBox(
        "chkChildMax", QStringLiteral("Maximize child windows when opened"), fraWindows);
    auto* layout = new QVBoxLayout(fraWindows);
    layout->addWidget(chkAppMax_);
    layout->addWidget(chkChildMax_);

    // What the history keeps so that runs can be undone; the oldest runs go first.
    auto* fraHistory = new QGroupBox(QStringLiteral("History"));
    fraHistory->setObjectName(QStringLiteral("fraHistory"));
    spnHistorySpace_ = new QSpinBox(fraHistory);
    spnHistorySpace_->setObjectName(QStringLiteral("spnHistorySpace"));
    // In megabytes, so the top value of 1048576 MB is 2^40 bytes, which is more than an int can
    // hold.
    spnHistorySpace_->setRange(0, 1024 * 1024);
    spnHistorySpace_->setSingleStep(256);
    spnHistorySpace_->setSuffix(QStringLiteral(" MB"));
    spnHistoryDays_ = new QSpinBox(fraHistory);
    spnHistoryDays_->setObjectName(QStringLiteral("spnHistoryDays"));
    spnHistoryDays_->setRange(1, 3650);
    spnHistoryDays_->setSuffix(QStringLiteral(" days"));
    auto* history = new QFormLayout(fraHistory);
    history->addRow(QStringLiteral("History &space:"), spnHistorySpace_);
    history->addRow(QStringLiteral("&Keep runs for:"), spnHistoryDays_);
    spnHistorySpace_->setAccessibleName(QStringLiteral("History space"));
    spnHistoryDays_->setAccessibleName(QStringLiteral("Keep runs for"));
    return MakePage({fraWindows, fraHistory});
}

QWidget* frmOptions::CreateCompareTab()
{
    chkCompareSaveFolders_ = MakeCheckBox(
        "chkCompareSaveFolders", QStringLiteral("Save folders that are selected"), nullptr);
    chkCompareShowFullPath_ = MakeCheckBox(
        "chkCompareShowFullPath", QStringLiteral("Show full path for files and folders"), nullptr);
    chkCompareShowFixPlan_ = MakeCheckBox(
        "chkCompareShowFixPlan", QStringLiteral("Show the plan before Fix"), nullptr);
    return MakePage({chkCompareSaveFolders_, chkCompareShowFullPath_, chkCompareShowFixPlan_});
}

QWidget* frmOptions::CreateReplaceTab()
{
    chkReplaceSaveForm_ = MakeCheckBox(
        "chkReplaceSaveForm", QStringLiteral("Save form values that are entered"), nullptr);
    return MakePage({chkReplaceSaveForm_});
}

QWidget* frmOptions::CreateDirDisplayTab()
{
    auto* fraXmlType = new QGroupBox(QStringLiteral("When displaying XML, create properties as"));
    fraXmlType->setObjectName(QStringLiteral("fraDirDisplayXmlType"));
    optDirDisplayXmlType_[0] = MakeOption(
        QStringLiteral("optDirDisplayXmlType_0"), QStringLiteral("Elements"), fraXmlType);
    optDirDisplayXmlType_[1] = MakeOption(
        QStringLiteral("optDirDisplayXmlType_1"), QStringLiteral("Attributes"), fraXmlType);
    auto* xmlLayout = new QVBoxLayout(fraXmlType);
    xmlLayout->addWidget(optDirDisplayXmlType_[0]);
    xmlLayout->addWidget(optDirDisplayXmlType_[1]);

    chkDirDisplaySave_ = MakeCheckBox(
        "chkDirDisplaySave", QStringLiteral("Save options when form is closed"), nullptr);

    auto* fraDelim = new QGroupBox(QStringLiteral("Separate elements in text output with"));
    fraDelim->setObjectName(QStringLiteral("fraDirDisplayTextDelim"));
    optDirDisplayTextDelim_[0]
        = MakeOption(QStringLiteral("optDirDisplayTextDelim_0"), QStringLiteral("Tab"), fraDelim);
    // Tab is stored as this token, not as a tab character; LoadSettings compares the stored text
    // with it to select the button again.
    optDirDisplayTextDelim_[0]->setProperty(kTag, QStringLiteral("CHR-9"));
    optDirDisplayTextDelim_[1]
        = MakeOption(QStringLiteral("optDirDisplayTextDelim_1"), QStringLiteral("Other"), fraDelim);
    // Other has no fixed text of its own; Accept takes the delimiter from the text box instead.
    optDirDisplayTextDelim_[1]->setProperty(kTag, QString());
    txtDirDisplayTextDelim_ = new QLineEdit(fraDelim);
    txtDirDisplayTextDelim_->setObjectName(QStringLiteral("txtDirDisplayTextDelim"));
    txtDirDisplayTextDelim_->setAccessibleName(QStringLiteral("Other delimiter"));
    auto* otherRow = new QHBoxLayout;
    otherRow->addWidget(optDirDisplayTextDelim_[1]);
    otherRow->addWidget(txtDirDisplayTextDelim_, 1);
    auto* delimLayout = new QVBoxLayout(fraDelim);
    delimLayout->addWidget(optDirDisplayTextDelim_[0]);
    delimLayout->addLayout(otherRow);
    // Changing the choice makes one button emit toggled(false) and the other toggled(true).
    // Reacting only to the one switched on runs DelimiterChosen once per change.
    for (QRadioButton* option : optDirDisplayTextDelim_)
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                DelimiterChosen();
        });

    return MakePage({fraXmlType, chkDirDisplaySave_, fraDelim});
}

// Puts the stored values, or the defaults given here, into the widgets. With no XML type stored,
// the default 0 selects Elements.
void frmOptions::LoadSettings()
{
    LoadCheckBox(chkAppMax_, kGeneral, QStringLiteral("AppMaximized"), 0);
    LoadCheckBox(chkChildMax_, kGeneral, QStringLiteral("ChildMaximized"), 0);
    const HistoryLimits limits = HistoryLimits::FromSettings();
    // Bytes become whole megabytes, rounded down: 1572864 bytes (1.5 MB) shows as 1. The limit is
    // applied while the value is still 64 bits wide, because a large one could change when
    // narrowed to int.
    spnHistorySpace_->setValue(
        static_cast<int>(std::min<int64_t>(limits.spaceBytes >> 20, spnHistorySpace_->maximum())));
    // The spin box pulls a value outside 1 to 3650 to the nearer end, and OK then stores that.
    spnHistoryDays_->setValue(limits.days);
    LoadCheckBox(chkCompareShowFullPath_, kCompare, QStringLiteral("ShowFullPath"), 0);
    LoadCheckBox(chkCompareSaveFolders_, kCompare, QStringLiteral("SaveFolders"), 1);
    LoadCheckBox(chkCompareShowFixPlan_, kCompare, QStringLiteral("ShowFixPlan"), 1);
    LoadCheckBox(chkReplaceSaveForm_, kReplace, QStringLiteral("SaveFormValues"), 1);

    // A stored type that is neither "0" nor "1" leaves both choices off.
    for (int i = 0; i < 2; ++i)
        if (ReadSetting(kDirDisplay, QStringLiteral("XmlType"), 0) == QString::number(i))
            optDirDisplayXmlType_[i]->setChecked(true);

    // With nothing stored the output separates with a tab, and so Tab is what shows (an empty
    // "Other" would say otherwise, and OK would refuse it).
    const QString delimiter = ReadSetting(kDirDisplay, QStringLiteral("TextDelimiter"), QString());
    bool matched = false;
    if (delimiter.isEmpty())
        optDirDisplayTextDelim_[0]->setChecked(true);
    // Looks for a button whose tag equals the stored text. "CHR-9" selects Tab; ";" matches
    // neither button, so the step below selects Other and puts ";" in the box.
    for (QRadioButton* option : optDirDisplayTextDelim_)
        if (!delimiter.isEmpty() && option->property(kTag).toString() == delimiter) {
            option->setChecked(true);
            matched = true;
        }
    if (!matched && !delimiter.isEmpty()) {
        optDirDisplayTextDelim_[1]->setChecked(true);
        txtDirDisplayTextDelim_->setText(delimiter);
    }

    // The same key name is used in the Replace section; the section keeps the two settings apart.
    LoadCheckBox(chkDirDisplaySave_, kDirDisplay, QStringLiteral("SaveFormValues"), 1);
    sstOptions_->setCurrentIndex(0);
}

// Choosing Tab erases the typed delimiter as well as disabling the box, so going back to Other
// starts with an empty box.
void frmOptions::DelimiterChosen()
{
    const bool tab = optDirDisplayTextDelim_[0]->isChecked();
    if (tab)
        txtDirDisplayTextDelim_->clear();
    txtDirDisplayTextDelim_->setEnabled(!tab);
}

void frmOptions::Accept()
{
    const bool other = optDirDisplayTextDelim_[1]->isChecked();
    // Only an empty box is refused. The text is not trimmed, so a single space counts as a
    // delimiter.
    if (other && txtDirDisplayTextDelim_->text().isEmpty()) {
        // Brings the delimiter's page to the front first, since OK can be pressed from any tab and
        // the user must see the box to fill in.
        sstOptions_->setCurrentIndex(kDirDisplayTab);
        txtDirDisplayTextDelim_->setFocus();
        ShowMessage(this, windowTitle(),
            QStringLiteral("Please specify the 'other' text delimiter you wish to use."),
            MsgIcon::Exclamation);
        return;
    }

    WriteSetting(kGeneral, QStringLiteral("AppMaximized"), CheckText(chkAppMax_));
    WriteSetting(kGeneral, QStringLiteral("ChildMaximized"), CheckText(chkChildMax_));
    HistoryLimits limits;
    // Widened to 64 bits before the shift, which would overflow an int from 2048 MB upwards. 256
    // MB becomes 268435456 bytes.
    limits.spaceBytes = int64_t {spnHistorySpace_->value()} << 20;
    limits.days = spnHistoryDays_->value();
    limits.Save();
    WriteSetting(kCompare, QStringLiteral("ShowFullPath"), CheckText(chkCompareShowFullPath_));
    WriteSetting(kCompare, QStringLiteral("SaveFolders"), CheckText(chkCompareSaveFolders_));
    WriteSetting(kCompare, QStringLiteral("ShowFixPlan"), CheckText(chkCompareShowFixPlan_));
    WriteSetting(kReplace, QStringLiteral("SaveFormValues"), CheckText(chkReplaceSaveForm_));
    // Listed in the order of the stored numbers: LoadSettings selects Elements for "0" and
    // Attributes for "1".
    const QList<QAbstractButton*> xmlTypes = {optDirDisplayXmlType_[0], optDirDisplayXmlType_[1]};
    WriteSetting(
        kDirDisplay, QStringLiteral("XmlType"), QString::number(GetSelectedOptionIndex(xmlTypes)));
    WriteSetting(kDirDisplay, QStringLiteral("SaveFormValues"), CheckText(chkDirDisplaySave_));
    QString delimiter;
    for (QRadioButton* option : optDirDisplayTextDelim_)
        if (option->isChecked())
            delimiter = option->property(kTag).toString();
    // Replaces the tag taken in the loop: Tab stores "CHR-9", while Other with ";" typed stores
    // ";".
    if (other)
        delimiter = txtDirDisplayTextDelim_->text();
    WriteSetting(kDirDisplay, QStringLiteral("TextDelimiter"), delimiter);
    // Comes last, so the settings are already written when the dialog closes and reports
    // acceptance.
    accept();
}

} // namespace parvane
