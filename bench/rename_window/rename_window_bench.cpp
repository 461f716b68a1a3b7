// The image renamer window over a folder of many pictures (100,000 by default, made empty in a
// folder of the benchmark's own): the time from choosing the folder to the list shown, then
// Set New Names, an untick of the first row (every row below it renumbered), moves in the
// middle of the list, Check All, the order by date taken (every file opened for its date), and
// with --rename the rename in place up to the list read again; then, over 2,000 pictures written
// by Qt, the thumbnails of a screen of rows after a scroll. For each, the longest time the window
// could not repaint.
//
//   parvane_bench_rename_window [--rename] [--files N] [--screenshot FILE]
//
// Runs offscreen, with settings and the temporary folder kept in a folder of its own.

#include "StallMeter.h"
#include "WindowBench.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "controls/FolderTree.h"
#include "rename/frmRename.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace parvane;

// Answers every question yes and counts the messages.
class QuietMessages : public Messages {
public:
    MsgAnswer Show(const MessageRequest& request) override
    {
        last = request.text;
        return request.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    }
    QString last;
};

double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

template<class Signal> void WaitFor(frmRename* window, Signal signal)
{
    QEventLoop loop;
    QObject::connect(window, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

bool MakeFiles(const std::string& folder, int count)
{
    if (::mkdir(folder.c_str(), 0700) != 0)
        return false;
    char name[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "/IMG_%06d.jpg", i);
        const int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// Runs step, then the events it queued, and prints how long that took and the longest stall.
template<class Step> void Timed(bench::StallMeter& stalls, const char* what, Step step)
{
    QElapsedTimer timer;
    timer.start();
    stalls.Start();
    step();
    QApplication::processEvents();
    const double took = Milliseconds(timer);
    std::printf("%-44s %9.1f ms, longest stall %7.1f ms\n", what, took, stalls.Stop());
}

// count pictures of 640 x 480 pixels, as JPEGs.
bool MakePictures(const std::string& folder, int count)
{
    if (::mkdir(folder.c_str(), 0700) != 0)
        return false;
    QImage image(640, 480, QImage::Format_RGB32);
    char name[64];
    for (int i = 0; i < count; ++i) {
        image.fill(QColor::fromHsv(i % 360, 160, 200));
        std::snprintf(name, sizeof name, "/PIC_%05d.jpg", i);
        if (!image.save(QString::fromStdString(folder + name), "JPEG", 80))
            return false;
    }
    return true;
}

// Whether every row in view has its picture.
bool ScreenHasPictures(QTreeView* list)
{
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    const QModelIndex bottom = list->indexAt(QPoint(1, list->viewport()->height() - 2));
    if (!top.isValid())
        return false;
    const int last = bottom.isValid() ? bottom.row() : list->model()->rowCount() - 1;
    for (int row = top.row(); row <= last; ++row)
        if (!list->model()->index(row, 0).data(Qt::DecorationRole).isValid())
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::WindowBenchOptions options = bench::ReadWindowBenchOptions(argc, argv, "--rename");
    int files = 100000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--files") == 0)
            files = std::atoi(argv[i + 1]);
    QTemporaryDir work;
    bench::KeepOutOfTheUsersProfile(work);
    QApplication app(argc, argv);
    auto* quiet = new QuietMessages;
    SetMessages(std::unique_ptr<Messages>(quiet));

    const std::string folder = work.path().toStdString() + "/photos";
    QElapsedTimer made;
    made.start();
    if (!MakeFiles(folder, files)) {
        std::perror("cannot make the pictures");
        return 1;
    }
    std::printf("%d empty files made in %.1f ms\n", files, Milliseconds(made));
    WriteSetting(QStringLiteral("Rename"), QStringLiteral("JPG"), QStringLiteral("1"));

    auto* window = new frmRename;
    window->show();
    window->resize(1000, 700);
    QApplication::processEvents();
    auto* list = window->findChild<QTreeView*>(QStringLiteral("lvwFiles"));
    QAbstractItemModel* model = list->model();
    bench::StallMeter stalls;

    Timed(stalls, "folder chosen to the list shown", [&] {
        auto* tree = window->findChild<FolderTree*>(QStringLiteral("FolderTree"));
        tree->setCurrentIndex(tree->IndexOf(QString::fromStdString(folder)));
        if (window->IsListing())
            WaitFor(window, &frmRename::ListingFinished);
    });
    std::printf("  %d rows listed\n", model->rowCount());
    window->findChild<QLineEdit*>(QStringLiteral("txtPrefix"))->setText(QStringLiteral("Holiday"));
    window->findChild<QLineEdit*>(QStringLiteral("txtStartNum"))->setText(QStringLiteral("000001"));
    Timed(stalls, "Set New Names",
        [&] { window->findChild<QPushButton*>(QStringLiteral("cmdSetNames"))->click(); });
    Timed(stalls, "untick the first row (all renumbered)",
        [&] { model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole); });
    auto* down = window->findChild<QToolButton*>(QStringLiteral("cmdMoveItem_1"));
    list->setCurrentIndex(model->index(model->rowCount() / 2, 0));
    constexpr int kMoves = 100;
    Timed(stalls, "100 moves down in the middle", [&] {
        for (int i = 0; i < kMoves; ++i) {
            down->click();
            QApplication::processEvents();
        }
    });
    Timed(stalls, "Check All (all renumbered)",
        [&] { window->findChild<QToolButton*>(QStringLiteral("cmdCheck_0"))->click(); });

    Timed(stalls, "order by date taken (every file opened)", [&] {
        window->findChild<QComboBox*>(QStringLiteral("cboOrder"))->setCurrentIndex(2);
        WaitFor(window, &frmRename::FactsRead);
    });
    window->findChild<QComboBox*>(QStringLiteral("cboOrder"))->setCurrentIndex(0);
    WaitFor(window, &frmRename::FactsRead);

    if (options.flag) {
        Timed(stalls, "Rename in place to the list read again", [&] {
            window->findChild<QPushButton*>(QStringLiteral("cmdRename"))->click();
            if (window->IsRenaming())
                WaitFor(window, &frmRename::RenameFinished);
            if (window->IsListing())
                WaitFor(window, &frmRename::ListingFinished);
        });
        std::printf("  %s\n", qPrintable(quiet->last.section(QLatin1Char('\n'), 0, 0)));
        std::printf("  first row now %s\n", qPrintable(model->index(0, 0).data().toString()));
    }
    const std::string pictures = work.path().toStdString() + "/pictures";
    if (!MakePictures(pictures, 2000)) {
        std::perror("cannot make the pictures");
        return 1;
    }
    auto* tree = window->findChild<FolderTree*>(QStringLiteral("FolderTree"));
    tree->setCurrentIndex(tree->IndexOf(QString::fromStdString(pictures)));
    if (window->IsListing())
        WaitFor(window, &frmRename::ListingFinished);
    window->findChild<QCheckBox*>(QStringLiteral("chkThumbnails"))->setChecked(true);
    Timed(stalls, "thumbnails of a screen after a scroll", [&] {
        list->scrollTo(model->index(1000, 0), QAbstractItemView::PositionAtTop);
        QElapsedTimer waited;
        waited.start();
        while (!ScreenHasPictures(list) && waited.elapsed() < 10000) {
            list->viewport()->update();
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    });
    if (options.screenshot)
        window->grab().save(QString::fromLocal8Bit(options.screenshot));
    delete window;
    return 0;
}
