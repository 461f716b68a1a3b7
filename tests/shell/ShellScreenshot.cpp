// Draws the main window with a comparison of two small sample trees and saves it as a picture:
//   shell_screenshot OUTPUT.png      (run on the offscreen platform by scripts/screenshot.sh)

#include "common/MessageBoxService.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "compare/frmCompare.h"
#include "shell/frmMain.h"
#include "toolset/ToolSet.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void MakeFile(const QString& path, const QByteArray& bytes, int daysAgo)
{
    static const QDateTime now = QDateTime::currentDateTime();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    file.flush(); // the time is set after the last write
    file.setFileTime(now.addDays(-daysAgo), QFile::FileModificationTime);
}

// A project folder and an older backup of it, with one of each kind of difference.
void MakeSampleTrees(const QString& source, const QString& target)
{
    struct Sample {
        const char* path;
        const char* bytes;
        int sourceAge; // days; -1: not on this side
        int targetAge;
    };
    const Sample samples[] = {
        {"README.md", "# Notes\n", 40, 40},
        {"budget.ods", "numbers", 2, 30},
        {"letter.odt", "Dear Ann", 12, 12},
        {"logo.svg", "<svg/>", 20, 1},
        {"photos/beach.jpg", "jpeg data", 15, 15},
        {"photos/harbour.jpg", "jpeg data", 3, -1},
        {"photos/old/castle.jpg", "jpeg", 90, 90},
        {"scripts/backup.sh", "#!/bin/sh\n", 5, -1},
        {"talk.odp", "slides", -1, 8},
    };
    for (const Sample& sample : samples) {
        const QString relative = QString::fromLatin1(sample.path);
        if (sample.sourceAge >= 0)
            MakeFile(source + relative, sample.bytes, sample.sourceAge);
        if (sample.targetAge >= 0)
            MakeFile(target + relative,
                QByteArray(sample.bytes) + (sample.targetAge < 10 ? "!" : ""), sample.targetAge);
    }
    QDir().mkpath(target + QStringLiteral("archive"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shell_screenshot OUTPUT.png\n");
        return 2;
    }
    // A private profile, so the picture never shows (or changes) the user's own settings.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/parvane-demo-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", (work.path() + QStringLiteral("/config")).toUtf8());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString source = work.path() + QStringLiteral("/Projects/");
    const QString target = work.path() + QStringLiteral("/Backup/Projects/");
    MakeSampleTrees(source, target);
    parvane::WriteSetting(QStringLiteral("Compare"), QStringLiteral("SourceFolder"), source);
    parvane::WriteSetting(QStringLiteral("Compare"), QStringLiteral("TargetFolder"), target);

    parvane::SetMessages(parvane::MakeMessageBoxService());
    parvane::RegisterAllTools();
    parvane::frmMain frame;
    frame.resize(1000, 640);
    frame.Start();
    frame.tlbMain_ButtonClick(QStringLiteral("DirCompare"));
    QMdiSubWindow* child = frame.mdiArea()->currentSubWindow();
    auto* compare = child ? qobject_cast<parvane::frmCompare*>(child->widget()) : nullptr;
    if (!compare) {
        std::fprintf(stderr, "shell_screenshot: no comparison window\n");
        return 1;
    }
    child->showMaximized();

    int status = 1;
    auto grab = [&] {
        status = frame.grab().save(output) ? 0 : 1;
        if (status != 0)
            std::fprintf(stderr, "shell_screenshot: cannot write %s\n", argv[1]);
        QApplication::quit();
    };
    QObject::connect(compare, &parvane::frmCompare::ComparisonFinished, &frame,
        [&] { QTimer::singleShot(300, &frame, grab); });
    QTimer::singleShot(300, &frame, [&] {
        if (auto* button = compare->findChild<QPushButton*>(QStringLiteral("cmdCompare")))
            button->click();
    });
    QTimer::singleShot(15000, &frame, grab); // never hang on a run that does not end
    QApplication::exec();
    return status;
}
