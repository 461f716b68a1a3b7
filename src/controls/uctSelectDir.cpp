#include "controls/uctSelectDir.h"

#include "common/FileSystem.h"
#include "controls/FolderChooser.h"
#include "controls/ToolWindow.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace parvane {

uctSelectDir::uctSelectDir(QWidget* parent)
    : QWidget(parent)
    , hdgDirectory_(new QLabel(this))
    , lblDirectory_(new QLabel(this))
    , cmdSelect_(new QPushButton(QStringLiteral("Select..."), this))
{
    hdgDirectory_->setObjectName(QStringLiteral("hdgDirectory"));
    QFont bold = hdgDirectory_->font();
    bold.setBold(true);
    hdgDirectory_->setFont(bold);

    lblDirectory_->setObjectName(QStringLiteral("lblDirectory"));
    lblDirectory_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    lblDirectory_->setBackgroundRole(QPalette::Window);
    lblDirectory_->setAutoFillBackground(true);
    lblDirectory_->setIndent(3); // not contents margins: those would cut the frame
    // A long path is clipped rather than widening the whole window; the tooltip shows it all.
    lblDirectory_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblDirectory_->setMinimumHeight(21);
    lblDirectory_->installEventFilter(this);
    hdgDirectory_->setBuddy(lblDirectory_);

    cmdSelect_->setObjectName(QStringLiteral("cmdSelect"));
    cmdSelect_->setMinimumWidth(66);
    connect(cmdSelect_, &QPushButton::clicked, this, &uctSelectDir::ChooseFolder);

    // The button sits at the right edge with a small margin; the folder label takes the rest.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(1);
    layout->addWidget(hdgDirectory_, 0, 0, 1, 2, Qt::AlignLeft);
    layout->addWidget(lblDirectory_, 1, 0);
    layout->addWidget(cmdSelect_, 1, 1);
    layout->setColumnStretch(0, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString uctSelectDir::Caption() const
{
    return hdgDirectory_->text();
}

void uctSelectDir::SetCaption(const QString& caption)
{
    hdgDirectory_->setText(caption);
    // The field is read by the folder it shows; the heading names it as its label.
    ShowsData(lblDirectory_, caption);
    cmdSelect_->setAccessibleDescription(QStringLiteral("Select the ") + caption);
}

QString uctSelectDir::Folder() const
{
    return lblDirectory_->text();
}

void uctSelectDir::SetFolder(const QString& folder)
{
    lblDirectory_->setText(folder);
    lblDirectory_->setToolTip(folder);
}

void uctSelectDir::ChooseFolder()
{
    FolderChoiceRequest request;
    request.parent = window();
    request.title = QStringLiteral("Select Folder");
    request.prompt = QStringLiteral("Select the ") + Caption();
    const QString current = Folder();
    if (!current.isEmpty() && gFSO().FolderExists(current.toStdString()))
        request.startFolder = current;

    const std::optional<QString> chosen = folderChooser().Choose(request);
    if (!chosen || chosen->isEmpty())
        return;
    QString folder = *chosen;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    SetFolder(folder);
    Q_EMIT FolderChanged(folder);
}

bool uctSelectDir::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblDirectory_ && event->type() == QEvent::MouseButtonDblClick) {
        ChooseFolder();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace parvane
