/*
 * Shows local help pages in a text browser, beside a list of the pages that match a search.
 * ShowContents(), ShowTopic() and ShowSearch() each choose a page, hand it to ShowPage() and bring
 * the window forward through Present(), which places it the first time only. Search() fills the
 * list and stores each page's path in its item; picking an item passes that path back to
 * ShowPage(). Topics, the search page and the search itself all use the folder taken from the
 * contents page's path.
 */
#include "shell/frmHelp.h"

#include "shell/HelpSearch.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace parvane {

// Qt::Window makes this a window of its own although it has a parent, which still owns it and
// serves as the frame to be placed beside. For "/a/help/index.html" the folder is "/a/help".
frmHelp::frmHelp(const QString& contentsPage, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , folder_(QFileInfo(contentsPage).absolutePath())
    , contentsPage_(contentsPage)
    , webHelp_(new QTextBrowser(this))
    , txtSearch_(new QLineEdit(this))
    , lstResults_(new QListWidget(this))
    , lblResults_(new QLabel(this))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Parvane Help"));
    resize(900, 640);

    auto* cmdContents = new QPushButton(QStringLiteral("&Contents"), this);
    cmdContents->setObjectName(QStringLiteral("cmdContents"));
    auto* cmdBack = new QPushButton(QStringLiteral("&Back"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    // There is no history yet; the browser's backwardAvailable and forwardAvailable signals switch
    // the two buttons from here on.
    cmdBack->setEnabled(false);
    auto* cmdForward = new QPushButton(QStringLiteral("&Forward"), this);
    cmdForward->setObjectName(QStringLiteral("cmdForward"));
    cmdForward->setEnabled(false);
    auto* lblSearch = new QLabel(QStringLiteral("Search &for:"), this);
    lblSearch->setBuddy(txtSearch_);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setAccessibleName(QStringLiteral("Search for"));
    txtSearch_->setClearButtonEnabled(true);
    auto* cmdSearch = new QPushButton(QStringLiteral("&Search"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));

    webHelp_->setObjectName(QStringLiteral("webHelp"));
    // Links that are neither local files nor resources go to the desktop's browser; help pages
    // open in this one.
    webHelp_->setOpenExternalLinks(true);
    webHelp_->setAccessibleName(QStringLiteral("Help page"));
    lstResults_->setObjectName(QStringLiteral("lstResults"));
    lstResults_->setAccessibleName(QStringLiteral("Matching pages"));
    lblResults_->setObjectName(QStringLiteral("lblResults"));
    lblResults_->setText(QStringLiteral("Matching pages"));
    lblResults_->setWordWrap(true);
    lblResults_->setBuddy(lstResults_);

    connect(cmdContents, &QPushButton::clicked, this, &frmHelp::ShowContents);
    connect(cmdBack, &QPushButton::clicked, webHelp_, &QTextBrowser::backward);
    connect(cmdForward, &QPushButton::clicked, webHelp_, &QTextBrowser::forward);
    connect(webHelp_, &QTextBrowser::backwardAvailable, cmdBack, &QWidget::setEnabled);
    connect(webHelp_, &QTextBrowser::forwardAvailable, cmdForward, &QWidget::setEnabled);
    connect(cmdSearch, &QPushButton::clicked, this, [this] { Search(txtSearch_->text()); });
    connect(txtSearch_, &QLineEdit::returnPressed, this, [this] { Search(txtSearch_->text()); });
    // Activation covers the Enter key, the click below the mouse; both read the path that Search()
    // stored in the item.
    connect(lstResults_, &QListWidget::itemActivated, this,
        [this](QListWidgetItem* item) { ShowPage(item->data(Qt::UserRole).toString()); });
    connect(lstResults_, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { ShowPage(item->data(Qt::UserRole).toString()); });

    auto* bar = new QHBoxLayout;
    bar->addWidget(cmdContents);
    bar->addWidget(cmdBack);
    bar->addWidget(cmdForward);
    bar->addSpacing(16);
    bar->addWidget(lblSearch);
    bar->addWidget(txtSearch_, 1);
    bar->addWidget(cmdSearch);

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(lblResults_);
    sideLayout->addWidget(lstResults_, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(side);
    splitter->addWidget(webHelp_);
    // Only the page pane stretches, so widening the window leaves the list's width alone.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 680});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);

    // A plain QWidget does not close on Esc as a dialog does. Closing merely hides this window, so
    // its page, results and position are still there when it is shown again.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("shortcutClose"));
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void frmHelp::PlaceBesideOwner()
{
    // The owner's screen counts, so that help opens on the same monitor as the frame.
    const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
    if (!shown)
        return;
    const QRect room = shown->availableGeometry();
    // The window manager's frame, as it is around the owner.
    const QSize decorations = parentWidget() && parentWidget()->isVisible()
        ? parentWidget()->frameGeometry().size() - parentWidget()->size()
        : QSize();
    // With a visible owner this is the outer size, borders included. This window has none to
    // measure before it is shown, so the owner's stand in for them.
    QSize size = (this->size() + decorations).boundedTo(room.size());
    // QRect::right() is the last column inside the rectangle, hence the + 1 here and below.
    int x = room.right() + 1 - size.width(); // no room beside: against the screen's right edge
    int y = room.top();
    if (const QWidget* owner = parentWidget(); owner && owner->isVisible()) {
        const QRect frame = owner->frameGeometry();
        const int right = room.right() + 1 - frame.right() - 1;
        const int left = frame.left() - room.left();
        // A help window narrower than this is too narrow to read beside the frame.
        const int usable = std::min(size.width(), 480);
        // The right side is preferred, then the left; otherwise x stays at the screen's edge and
        // the windows may overlap. On a screen 1920 wide, a frame covering columns 0 to 1299
        // leaves 620 on the right: an outer width of 900 shrinks to 620 and x becomes 1300.
        if (right >= usable) {
            size.setWidth(std::min(size.width(), right));
            x = frame.right() + 1;
        } else if (left >= usable) {
            size.setWidth(std::min(size.width(), left));
            x = frame.left() - size.width();
        }
        // Level with the owner's top, but moved up if the bottom would leave the screen. The
        // height was bounded to the room above, so the upper limit cannot fall below the lower
        // one, as std::clamp requires.
        y = std::clamp(frame.top(), room.top(), room.bottom() + 1 - size.height());
    }
    // resize() takes the size without the frame, move() the position with it.
    resize(size - decorations);
    move(x, y);
}

void frmHelp::ShowPage(const QString& path)
{
    // An empty path leaves the current page in place. fromLocalFile() keeps characters such as #
    // as part of the file name.
    if (!path.isEmpty())
        webHelp_->setSource(QUrl::fromLocalFile(path));
}

void frmHelp::Present()
{
    // Placed before it is first shown, so it does not jump; later calls keep the position the user
    // gave it.
    if (!placed_) {
        placed_ = true;
        PlaceBesideOwner();
    }
    show();
    // show() alone would leave a minimized window minimized.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void frmHelp::ShowContents()
{
    ShowPage(contentsPage_);
    Present();
}

void frmHelp::ShowTopic(const QString& fileName)
{
    const QString page = folder_ + QLatin1Char('/') + fileName;
    Present();
    // An empty name must be tested by itself: page would then be the folder, which exists.
    ShowPage(!fileName.isEmpty() && QFileInfo::exists(page) ? page : contentsPage_);
}

void frmHelp::ShowSearch()
{
    const QString searchPage = folder_ + QStringLiteral("/search.html");
    ShowPage(QFileInfo::exists(searchPage) ? searchPage : contentsPage_);
    Present();
    // Done after Present(), once the window is up; with the old query selected, typing replaces
    // it.
    txtSearch_->setFocus();
    txtSearch_->selectAll();
}

void frmHelp::Search(const QString& query)
{
    // Cleared before the check, so a blank query does not leave earlier results under the prompt.
    lstResults_->clear();
    if (query.trimmed().isEmpty()) {
        lblResults_->setText(QStringLiteral("Type the words to look for."));
        return;
    }
    const std::vector<HelpPage> pages = SearchHelpPages(folder_, query);
    for (const HelpPage& page : pages) {
        // Giving the list as parent also adds the item to it, and the list deletes it on clear().
        auto* item = new QListWidgetItem(page.title, lstResults_);
        item->setData(Qt::UserRole, page.path);
    }
    if (pages.empty())
        lblResults_->setText(QStringLiteral("No page contains these words."));
    else
        lblResults_->setText(pages.size() == 1
                ? QStringLiteral("1 matching page")
                : QStringLiteral("%1 matching pages").arg(pages.size()));
    // Selects the first match without opening it, since this is neither a click nor an activation.
    if (!pages.empty())
        lstResults_->setCurrentRow(0);
}

} // namespace parvane
