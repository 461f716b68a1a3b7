// Draws the main window with each tool at work on small sample folders and saves a picture of
// each:   shell_screenshot OUTPUT_FOLDER    (run on the offscreen platform by
// scripts/screenshot.sh), writing compare.png, dirdisplay.png, replace.png, fonts.png,
// rename.png, drives.png and history.png. Every question is answered yes, unseen.

#include "FakeMachine.h"
#include "ScriptedMessages.h"

#include "common/Messages.h"
#include "common/Settings.h"
#include "compare/frmCompare.h"
#include "controls/FolderTree.h"
#include "drives/frmDrives.h"
#include "fonts/SampleView.h"
#include "fonts/frmFontDisplay.h"
#include "history/frmHistory.h"
#include "rename/frmRename.h"
#include "replace/frmReplace.h"
#include "shell/frmMain.h"
#include "toolset/ToolSet.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Creates the missing parent folders first, since QFile makes only the file itself. A file that
// cannot be opened is skipped without a word, so a sample may be absent from the pictures.
void MakeFile(const QString& path, const QByteArray& bytes, int daysAgo)
{
    // Taken once, on the first call, so that equal ages give exactly equal times: letter.odt, 12
    // days old on both sides, gets one and the same time in each tree.
    static const QDateTime now = QDateTime::currentDateTime();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    file.flush(); // the time is set after the last write
    file.setFileTime(now.addDays(-daysAgo), QFile::FileModificationTime);
}

// A project folder and an older backup of it, with one of each kind of difference, notes to
// search and photos to rename.
void MakeSampleTrees(const QString& source, const QString& target)
{
    // Both folder names must end in a slash, because each relative path is simply appended to
    // them.
    struct Sample {
        const char* path;
        const char* bytes;
        int sourceAge; // days; -1: not on this side
        int targetAge;
    };
    const Sample samples[] = {
        {"README.md", "# Notes\nThe colour scheme, and the colour of the logo.\n", 40, 40},
        {"budget.ods", "numbers", 2, 30},
        {"letter.odt", "Dear Ann", 12, 12},
        {"logo.svg", "<svg/>", 20, 1},
        {"notes/ideas.txt", "A warmer colour for the cover.\n", 6, 6},
        {"notes/todo.txt", "Pick the colour.\nPrint the colour proofs.\nColour test.\n", 4, 4},
        {"notes/travel.txt", "Trains to the coast.\n", 9, 9},
        {"photos/IMG_2041.JPG", "jpeg data", 15, 15},
        {"photos/IMG_2042.JPG", "jpeg data", 15, 15},
        {"photos/IMG_2045.JPG", "jpeg data", 14, -1},
        {"photos/IMG_2046.JPG", "jpeg data", 14, -1},
        {"photos/IMG_2050.JPG", "jpeg data", 13, -1},
        {"photos/harbour.jpeg", "jpeg data", 3, -1},
        {"photos/old/castle.jpg", "jpeg", 90, 90},
        {"scripts/backup.sh", "#!/bin/sh\n", 5, -1},
        {"talk.odp", "slides", -1, 8},
    };
    for (const Sample& sample : samples) {
        const QString relative = QString::fromLatin1(sample.path);
        if (sample.sourceAge >= 0)
            MakeFile(source + relative, sample.bytes, sample.sourceAge);
        // A copy in the backup younger than 10 days gets an extra "!", so its size and contents
        // differ. notes/ideas.txt (6, 6) has equal times but different bytes, budget.ods (2, 30)
        // has equal bytes but different times, and letter.odt (12, 12) is the same in both.
        if (sample.targetAge >= 0)
            MakeFile(target + relative,
                QByteArray(sample.bytes) + (sample.targetAge < 10 ? "!" : ""), sample.targetAge);
    }
    // An empty folder that only the backup has; MakeFile could not produce it, as it makes folders
    // only on the way to a file.
    QDir().mkpath(target + QStringLiteral("archive"));
}

// Searches the whole tree of children by object name, and gives null when the name is missing or
// belongs to another class. The helpers below test for that, so a step whose control is absent
// does nothing.
template<class T> T* Child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QLatin1String(name));
}

void Type(QWidget* window, const char* field, const QString& text)
{
    if (auto* box = Child<QLineEdit>(window, field))
        box->setText(text);
}

// Asks for QAbstractButton, so every kind of button is found. QAbstractButton::click does nothing
// on a disabled button, so a step must wait until the button can be used.
void Click(QWidget* window, const char* button)
{
    if (auto* push = Child<QAbstractButton>(window, button))
        push->click();
}

// Counts 0 for a missing view or one without a model, so a condition of the form Rows(...) > 0
// stays false instead of failing.
int Rows(QWidget* window, const char* view)
{
    auto* list = Child<QAbstractItemView>(window, view);
    return list && list->model() ? list->model()->rowCount() : 0;
}

// cleanPath drops the slash at the end, so "/Projects/" is looked up as "/Projects". The folder is
// made current first and then revealed.
void ChooseFolder(QWidget* window, const QString& folder)
{
    if (auto* tree = Child<parvane::FolderTree>(window, "FolderTree")) {
        tree->setCurrentIndex(tree->IndexOf(QDir::cleanPath(folder)));
        tree->Reveal(QDir::cleanPath(folder));
    }
}

// Ticks the first rows of a list of check boxes.
void Tick(QWidget* window, const char* list, std::initializer_list<int> rows)
{
    if (auto* view = Child<QAbstractItemView>(window, list))
        for (const int row : rows)
            view->model()->setData(view->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
}

// A desktop's drives, rather than the machine's the pictures are made on: a system disk, a
// home disk filling up, a nearly full USB stick, a network share and an empty DVD drive.
parvane::DriveListRequest SampleDrives(parvane::test::FakeMachine& m)
{
    // Decimal gigabytes, in 64 bits: the share's 4000 * kGB is 4,000,000,000,000 bytes, far beyond
    // 32 bits.
    constexpr uint64_t kGB = 1000ull * 1000 * 1000;
    m.Disk("nvme0n1", false, 1000);
    m.Device("259:1", "nvme0n1p2", "nvme0n1");
    m.Device("259:2", "nvme0n1p3", "nvme0n1");
    m.Disk("sdb", true, 1000, "usb");
    m.Device("8:17", "sdb1", "sdb");
    m.Disk("sr0", true, 0);
    m.Label("nvme0n1p2", "System");
    m.Label("nvme0n1p3", "Home");
    m.Label("sdb1", "USB STICK");
    m.Uuid("nvme0n1p2", "3f2a9c41-7d1e-4b6a-9e0f-1c2d3e4f5a6b");
    m.Uuid("nvme0n1p3", "a81b7e20-55c3-4f19-8d2e-6b7c8d9e0f1a");
    m.Mount("259:1", "/", "/", "rw", "ext4", "/dev/nvme0n1p2");
    m.Mount("259:2", "/", "/home", "rw", "ext4", "/dev/nvme0n1p3");
    m.Mount("8:17", "/", "/media/ann/USB\\040STICK", "rw", "vfat",
        "/dev/sdb1"); // as mountinfo writes a blank
    m.Mount("0:60", "/", "/mnt/photos", "rw", "nfs4", "nas:/volume1/photos");
    m.space->Answer("/", 120 * kGB, 70 * kGB, 64 * kGB);
    m.space->Answer("/home", 900 * kGB, 150 * kGB, 104 * kGB);
    // The path here has a real blank, while the mount entry above spells the same blank as \040.
    m.space->Answer("/media/ann/USB STICK", 32 * kGB, 2 * kGB, 2 * kGB);
    m.space->Answer("/mnt/photos", 4000 * kGB, 2600 * kGB, 2600 * kGB);
    parvane::DriveListRequest request;
    request.sources = m.Sources();
    return request;
}

// One picture: the tool opened by its toolbar key, steps that drive it, each run once the one
// before is done (its condition true), then the picture.
struct Shot {
    // The name inside the output folder; its suffix also decides the picture format when the file
    // is saved.
    const char* file;
    // The key given to the frame to open the tool. When make is set, the key serves only for the
    // message that the window did not open.
    const char* tool;
    // Left empty for a tool opened by its key. Otherwise it is called when the shot's turn comes,
    // and the window it returns is handed over to the workspace.
    std::function<QWidget*()> make; // a window made here, not by the tool's registration
    // A last step with an empty act is a pure wait: it holds back the picture until its condition
    // is true.
    struct Step {
        std::function<bool(QWidget*)> ready; // may the step run now
        std::function<void(QWidget*)> act;
    };
    std::vector<Step> steps;
};

// Works through the shots from a timer, a little on each tick: open the window, run at most one
// step, let the painting settle, save the picture, close the window. Nothing blocks in between, so
// the tools' own events are handled by the same event loop.
class Photographer : public QObject {
public:
    Photographer(parvane::frmMain& frame, std::vector<Shot> shots, QString folder)
        : frame_(frame)
        , shots_(std::move(shots))
        , folder_(std::move(folder))
    {
        connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
        // The first tick comes only once the event loop runs, so the object can be built before
        // QApplication::exec.
        tick_.start(100);
    }
    // Counts windows that did not open and pictures that could not be saved; main turns it into
    // the exit status. A step that timed out is printed but not counted.
    int failures = 0;

private:
    void Tick()
    {
        if (shot_ >= shots_.size()) {
            tick_.stop();
            QApplication::quit();
            return;
        }
        const Shot& shot = shots_[shot_];
        // A null window_ means that the current shot has not been opened yet.
        if (!window_) {
            if (shot.make)
                frame_.mdiArea()->addSubWindow(shot.make())->show();
            else
                frame_.tlbMain_ButtonClick(QLatin1String(shot.tool));
            // currentSubWindow, unlike activeSubWindow, also gives a window while the application
            // is not the active one.
            QMdiSubWindow* child = frame_.mdiArea()->currentSubWindow();
            window_ = child ? child->widget() : nullptr;
            if (!window_) {
                std::fprintf(stderr, "shell_screenshot: %s did not open\n", shot.tool);
                ++failures;
                ++shot_;
                return;
            }
            child->showMaximized();
            step_ = 0;
            // Started once for each shot, not for each step: all its steps share the ten seconds
            // tested below.
            clock_.start();
            return;
        }
        // Once the time is up, the remaining steps run without waiting for their conditions, one
        // on each tick, and the picture is still taken. The run therefore ends even if a tool
        // never becomes ready, and an act must cope with a window that is not.
        const bool late = clock_.elapsed() > 10000;
        if (step_ < shot.steps.size()) {
            const Shot::Step& step = shot.steps[step_];
            if (!step.ready(window_) && !late)
                return;
            if (late)
                std::fprintf(
                    stderr, "shell_screenshot: %s: step %zu timed out\n", shot.file, step_);
            step.act(window_);
            ++step_;
            // Three ticks are let pass and the fourth saves the picture, about 400 ms after the
            // last step. A further step sets the count anew.
            settle_ = 3; // let the step's results be painted
            return;
        }
        if (settle_-- > 0)
            return;
        const QString path = folder_ + QLatin1Char('/') + QLatin1String(shot.file);
        if (!frame_.grab().save(path)) {
            std::fprintf(stderr, "shell_screenshot: cannot write %s\n", qPrintable(path));
            ++failures;
        }
        if (QMdiSubWindow* child = frame_.mdiArea()->currentSubWindow())
            child->close();
        // Closing may delete the window, so the pointer is dropped; null also makes the next tick
        // open the following shot.
        window_ = nullptr;
        ++shot_;
    }

    parvane::frmMain& frame_;
    std::vector<Shot> shots_;
    QString folder_;
    QTimer tick_;
    QElapsedTimer clock_;
    size_t shot_ = 0;
    size_t step_ = 0;
    int settle_ = 0;
    // The tool's widget inside its MDI child, not owned here.
    QWidget* window_ = nullptr;
};

// Takes the tool's own "busy" query as a member pointer, and is false as well when the window is
// not of the expected class.
template<class Window> bool Idle(QWidget* window, bool (Window::*busy)() const)
{
    auto* tool = qobject_cast<Window*>(window);
    return tool && !(tool->*busy)();
}

// A step that waits a moment: the folder tree lists a folder's neighbours after it is chosen.
Shot::Step ShowChosenFolder()
{
    // Shared, because std::function copies its callable and the copies must read one clock. It
    // starts when the condition is first asked, not when the list of shots is built, so the full
    // second is counted from this step's turn.
    auto clock = std::make_shared<QElapsedTimer>();
    return {[clock](QWidget*) {
                if (!clock->isValid())
                    clock->start();
                return clock->elapsed() > 1000;
            },
        [](QWidget* w) {
            if (auto* tree = Child<parvane::FolderTree>(w, "FolderTree"))
                tree->scrollTo(tree->currentIndex(), QAbstractItemView::PositionAtCenter);
        }};
}

// The source folder is copied into the steps, but the machine is captured by reference and filled
// only when the drives window is made, so it must outlive the Photographer.
std::vector<Shot> Shots(const QString& source, parvane::test::FakeMachine& machine)
{
    using namespace parvane;
    const auto always = [](QWidget*) { return true; };
    return {
        {"compare.png", "DirCompare", {},
            {{always, [](QWidget* w) { Click(w, "cmdCompare"); }},
                {[](QWidget* w) {
                     // Both parts are needed: a window that has not begun is idle too, and rows
                     // alone may show while the work is still going on.
                     return Rows(w, "grdCompare") > 0 && Idle(w, &frmCompare::IsComparing);
                 },
                    [](QWidget*) {}}}},
        {"dirdisplay.png", "DirDisplay", {},
            {{always,
                 [source](QWidget* w) {
                     ChooseFolder(w, source);
                     // Rows count from zero, so these are the first, fifth and tenth.
                     Tick(w, "lvwFolderInfo", {0, 4, 9});
                     Tick(w, "lvwFileInfo", {0, 3, 7});
                     Click(w, "optFormat_1");
                 }},
                ShowChosenFolder()}},
        {"replace.png", "Replace", {},
            {{always,
                 [](QWidget* w) {
                     Type(w, "txtFind", QStringLiteral("colour"));
                     Type(w, "txtReplace", QStringLiteral("color"));
                     Click(w, "cmdReplace");
                 }},
                {[](QWidget* w) {
                     return Rows(w, "lvwResults") > 0 && Idle(w, &frmReplace::IsRunning);
                 },
                    [](QWidget*) {}}}},
        {"fonts.png", "FontDisplay", {},
            {{[](QWidget* w) { return Idle(w, &frmFontDisplay::IsLoading); },
                 [](QWidget* w) {
                     if (auto* preset = Child<QAction>(w, "QBF"))
                         preset->trigger();
                     Type(w, "txtFontSize", QStringLiteral("16"));
                     Click(w, "cmdSample");
                 }},
                {[](QWidget* w) {
                     auto* view = Child<SampleView>(w, "webSample");
                     // The view is tested for null before its model is used; rows alone are not
                     // enough, as the samples in view must be drawn too.
                     return Idle(w, &frmFontDisplay::IsSampling) && view
                         && view->model()->rowCount() > 0 && view->InViewDrawn();
                 },
                    [](QWidget*) {}}}},
        {"rename.png", "RenImages", {},
            {{always, [source](QWidget* w) { ChooseFolder(w, source + QStringLiteral("photos")); }},
                {[](QWidget* w) {
                     // The names can be set only after the chosen folder's files are listed.
                     return Rows(w, "lvwFiles") > 0 && Idle(w, &frmRename::IsListing);
                 },
                    [](QWidget* w) {
                        Type(w, "txtPrefix", QStringLiteral("Holiday"));
                        Click(w, "cmdSetNames");
                    }},
                ShowChosenFolder()}},
        {"history.png", "History", {},
            {{[](QWidget* w) { return Rows(w, "lvwEntries") > 0 && Idle(w, &frmHistory::IsBusy); },
                 [](QWidget* w) {
                     // Making the first entry current is what the next step builds on: it waits
                     // for rows in lvwFiles.
                     if (auto* entries = Child<QAbstractItemView>(w, "lvwEntries"))
                         entries->setCurrentIndex(entries->model()->index(0, 0));
                 }},
                {[](QWidget* w) { return Rows(w, "lvwFiles") > 0 && Idle(w, &frmHistory::IsBusy); },
                    [](QWidget*) {}}}},
        {"drives.png", "Drive",
            [&machine] { return new frmDrives(nullptr, SampleDrives(machine)); },
            {{[](QWidget* w) { return Idle(w, &frmDrives::IsReading); }, [](QWidget*) {}}}},
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shell_screenshot OUTPUT_FOLDER\n");
        return 2;
    }
    // A private profile, so the pictures never show (or change) the user's own settings, in a
    // folder of a fixed name, so the pictures show the same paths every time they are made.
    struct Work {
        // Declared before the application and the frame, so it is destroyed after them and the
        // folder is removed last. The constructor also clears what an interrupted run left behind.
        QString root = QDir::tempPath() + QStringLiteral("/parvane-demo");
        Work()
        {
            QDir(root).removeRecursively();
            QDir().mkpath(root);
        }
        ~Work() { QDir(root).removeRecursively(); }
        QString path() const { return root; }
    } work;
    // Set before the application exists and before the first setting is written, so that no path
    // is worked out from the user's own environment.
    qputenv("XDG_CONFIG_HOME", (work.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (work.path() + QStringLiteral("/data")).toUtf8());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    const QString source = work.path() + QStringLiteral("/Projects/");
    const QString target = work.path() + QStringLiteral("/Backup/Projects/");
    MakeSampleTrees(source, target);
    using parvane::WriteSetting;
    // Written before any tool opens: the compare and replace steps press their buttons without
    // entering a folder.
    WriteSetting(QStringLiteral("Compare"), QStringLiteral("SourceFolder"), source);
    WriteSetting(QStringLiteral("Compare"), QStringLiteral("TargetFolder"), target);
    WriteSetting(QStringLiteral("Replace"), QStringLiteral("Folder"), source);
    WriteSetting(QStringLiteral("Replace"), QStringLiteral("Extensions"), QStringLiteral("txt;md"));
    for (const char* extension : {"JPG", "JPEG"})
        WriteSetting(QStringLiteral("Rename"), QLatin1String(extension), QStringLiteral("1"));

    // In place before the frame is built, and destroyed after it, so no question can stop the run
    // to wait for a user.
    parvane::test::ScopedScriptedMessages messages;
    parvane::RegisterAllTools();
    parvane::frmMain frame;
    // A fixed size keeps the pictures alike from one run to the next.
    frame.resize(1000, 640);
    frame.Start();
    // Declared before the Photographer, whose drives shot keeps a reference to it.
    parvane::test::FakeMachine machine;
    Photographer photographer(frame, Shots(source, machine), output);
    // Returns when the Photographer has gone through all shots and calls quit.
    QApplication::exec();
    return photographer.failures == 0 ? 0 : 1;
}
