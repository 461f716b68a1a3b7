#include "shell/frmAbout.h"

#include "Version.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "controls/frmImages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace parvane {

namespace {

const QString kTitle = QStringLiteral("Parvane");

// The name becomes the object name, by which the label can be found; the text is what the user
// sees. The parent owns the label.
QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QFrame* MakeLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

QString frmAbout::VersionLine()
{
    // Each arg() fills the lowest marker still left, so the calls must stay in the order major,
    // minor, build.
    return QStringLiteral("Version %1.%2  Build %3")
        .arg(PARVANE_VERSION_MAJOR)
        .arg(PARVANE_VERSION_MINOR)
        .arg(PARVANE_VERSION_BUILD);
}

QString frmAbout::Description()
{
    return QStringLiteral(
        "A collection of tools for Linux software developers and general users.  Includes "
        "directory/folder comparison, print folder contents, find and replace, font display and "
        "sampler, and image renamer.");
}

QString frmAbout::Copyright()
{
    return QStringLiteral("Copyright \u00A9 2026 the Parvane developers");
}

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About ") + kTitle);
    // window() climbs to the top-level window, whose icon is taken even when the parent is a
    // widget inside it.
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    auto* imgOrvell = MakeLabel("imgOrvell", QString(), this);
    // The picture is in the shell resources, which frmMain's constructor registers; they must be
    // registered before this box is made.
    imgOrvell->setPixmap(RenderSvg(QStringLiteral(":/shell/parvane.svg"), 64, devicePixelRatioF()));
    imgOrvell->setAccessibleName(QStringLiteral("Parvane logo"));
    imgOrvell->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* lblTitle = MakeLabel("lblTitle", kTitle, this);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(13.5);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    auto* lblVersion = MakeLabel("lblVersion", VersionLine(), this);
    QFont versionFont = lblVersion->font();
    versionFont.setBold(true);
    lblVersion->setFont(versionFont);

    auto* lblDescription = MakeLabel("lblDescription", Description(), this);
    lblDescription->setWordWrap(true);
    auto* lblCopyright = MakeLabel("lblCopyright", Copyright(), this);
    lblCopyright->setWordWrap(true);

    auto* cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept); // Esc closes as well
    auto* cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addSpacing(8);
    texts->addWidget(lblDescription);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(imgOrvell, 0, Qt::AlignTop);
    top->addSpacing(12);
    // The stretch of 1 gives spare width to the texts, while the logo keeps its own.
    top->addLayout(texts, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblCopyright, 1, Qt::AlignTop);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(MakeLine(this));
    layout->addLayout(bottom);
    setMinimumWidth(440);
    cmdOK->setFocus();
}

void frmAbout::StartSysInfo()
{
    // A setting that is not empty wins and is taken whole as the program, with no arguments split
    // off. If it fails to start, the candidates below are not tried.
    QString program
        = ReadSetting(QStringLiteral("General"), QStringLiteral("SysInfoPath"), QString());
    if (program.isEmpty())
        for (const char* candidate : {"kinfocenter", "hardinfo2", "hardinfo"}) {
            // findExecutable() returns an empty string for a program not on PATH, so after three
            // misses program is still empty and the message below is shown.
            program = QStandardPaths::findExecutable(QString::fromLatin1(candidate));
            if (!program.isEmpty())
                break;
        }
    // Started on its own, without a shell; it outlives the about box.
    if (!program.isEmpty() && QProcess::startDetached(program, {}))
        return;
    // Reached both when no program was found and when the one chosen did not start.
    ShowMessage(this, kTitle, QStringLiteral("System Information Is Unavailable At This Time"),
        MsgIcon::None);
}

} // namespace parvane
