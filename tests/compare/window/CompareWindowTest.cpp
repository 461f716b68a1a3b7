// The comparison window on the offscreen platform: controls found by name, clicked and typed
// into as a user would, messages answered by the scripted service, real trees on disk.

#include "FaultyFileSystem.h"
#include "FindChild.h"
#include "GateFileSystem.h"
#include "ScriptedMessages.h"
#include "TestDir.h"
#include "TestEnvironment.h"
#include "WindowTestMain.h"
#include "common/AppPaths.h"
#include "common/General.h"
#include "common/Html.h"
#include "common/MountPoints.h"
#include "common/Settings.h"
#include "common/Shell.h"
#include "compare/CompareGridModel.h"
#include "compare/CompareTools.h"
#include "compare/frmCompare.h"
#include "compare/frmCompareInfo.h"
#include "controls/BackgroundRun.h"
#include "controls/ToolRegistry.h"
#include "controls/uctSelectDir.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <sys/stat.h>

namespace parvane {

using test::FsOp;
using test::TestDir;

namespace {

constexpr int64_t kOld = 1'600'000'000;
constexpr int64_t kNew = 1'700'000'000;
const QString kTitle = QStringLiteral("Directory Comparison");

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Setting(const char* key)
{
    return ReadSetting(
        QStringLiteral("Compare"), QString::fromLatin1(key), QStringLiteral("<none>"));
}

using test::Child;

void SetFolders(QWidget* window, const std::string& source, const std::string& target)
{
    Child<uctSelectDir>(window, "uctSelSource")->SetFolder(Q(source));
    Child<uctSelectDir>(window, "uctSelTarget")->SetFolder(Q(target));
}

bool RunCompare(frmCompare* window)
{
    QSignalSpy finished(window, &frmCompare::ComparisonFinished);
    QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
    return finished.wait(30000);
}

int RowOf(const CompareGridModel* model, std::string_view name)
{
    const auto& rows = model->Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].displayName == name)
            return static_cast<int>(i);
    qFatal("no row %s", std::string(name).c_str());
}

void ClickCell(QTableView* grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void DoubleClickCell(QTableView* grid, int row, int column)
{
    // What a mouse sends: press, release, double-click, release.
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
}

// On the box itself: a check box laid out wide takes clicks on its box and caption only.
void ClickCheckBox(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

QStringList Column(QTableWidget* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
    return texts;
}

QString Property(QTableWidget* grid, const QString& name, int column)
{
    const int row = static_cast<int>(Column(grid, 1).indexOf(name));
    return row < 0 ? QStringLiteral("<no row>") : grid->item(row, column)->text();
}

// The scripted service that also lets a test act while a message is up, as a user could.
class ActingMessages : public test::ScriptedMessages {
public:
    MsgAnswer Show(const MessageRequest& request) override
    {
        const MsgAnswer answer = ScriptedMessages::Show(request);
        if (whileShown)
            whileShown(request);
        return answer;
    }

    std::function<void(const MessageRequest&)> whileShown;
};

using test::GateFileSystem;

} // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::ScopedScriptedMessages> messages_;
    std::unique_ptr<TestDir> dir_;
    std::unique_ptr<frmCompare> window_;

    test::ScriptedMessages& Asked() { return **messages_; }

    // A window over src/ and tgt/ of a fresh tree, shown at a usable size.
    frmCompare* OpenWindow()
    {
        window_ = std::make_unique<frmCompare>();
        SetFolders(window_.get(), (*dir_)("src"), (*dir_)("tgt"));
        window_->resize(1000, 600);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get()))
            qFatal("window not exposed");
        return window_.get();
    }

    // A window over src/ and tgt/ in an MDI area that deletes it when closed, as the frame does.
    frmCompare* OpenInArea(QMdiArea& area)
    {
        auto* window = new frmCompare;
        area.addSubWindow(window)->setAttribute(Qt::WA_DeleteOnClose);
        SetFolders(window, (*dir_)("src"), (*dir_)("tgt"));
        area.resize(1000, 700);
        area.show();
        if (!QTest::qWaitForWindowExposed(&area))
            qFatal("area not exposed");
        return window;
    }

    void MakeTrees()
    {
        TestDir& dir = *dir_;
        dir.MakeFile("src/newer.txt", "source, newer", kNew);
        dir.MakeFile("tgt/newer.txt", "target", kOld);
        dir.MakeFile("src/only-src.txt", "only in source", kOld);
        dir.MakeFile("tgt/only-tgt.txt", "12345", kOld);
        dir.MakeFile("src/same.txt", "same", kOld);
        dir.MakeFile("tgt/same.txt", "same", kOld);
        dir.MakeFile("src/old.bak", "excluded", kOld);
        dir.MakeFile("src/tree/a.txt", "aaa", kOld);
        dir.MakeFile("src/tree/deep/b.txt", "bbbb", kOld);
        dir.MakeFolder("tgt/tree");
        dir.MakeFile("tgt/tree/c.txt", "cc", kOld);
        dir.MakeFile("src/lone/x.txt", "x", kOld);
    }

private Q_SLOTS:
    void init()
    {
        test::ClearSettings();
        messages_ = std::make_unique<test::ScopedScriptedMessages>();
        dir_ = std::make_unique<TestDir>();
        MakeTrees();
    }

    void cleanup()
    {
        window_.reset();
        ToolWorkers().waitForDone();
        dir_.reset();
        messages_.reset();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void theFirstFailingCheckIsShownAndNothingElseChanges_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        const auto exclamation = static_cast<int>(MsgIcon::Exclamation);
        const auto critical = static_cast<int>(MsgIcon::Critical);
        QTest::newRow("no source") << ""
                                   << ""
                                   << "Please select the source folder." << exclamation;
        QTest::newRow("missing source") << "missing"
                                        << ""
                                        << "The source folder does not exist." << critical;
        QTest::newRow("no target") << "src"
                                   << ""
                                   << "Please select the target folder." << exclamation;
        QTest::newRow("missing target") << "src"
                                        << "missing"
                                        << "The target folder does not exist." << critical;
    }

    void theFirstFailingCheckIsShownAndNothingElseChanges()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, text);
        QFETCH(int, icon);
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        const int rows = window->GridModel()->rowCount();
        QVERIFY(rows > 0);
        QTest::mouseClick(Child<QPushButton>(window, "chkShowOptions"), Qt::LeftButton);
        QVERIFY(Child<QGroupBox>(window, "fraOptions")->isVisible());

        auto folder = [this](const QString& name) {
            return name.isEmpty() ? std::string() : (*dir_)(name.toStdString());
        };
        SetFolders(window, folder(source), folder(target));
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);

        QCOMPARE(Asked().asked.size(), size_t(1));
        const MessageRequest& asked = Asked().asked.front();
        QCOMPARE(asked.title, kTitle);
        QCOMPARE(asked.text, text);
        QCOMPARE(static_cast<int>(asked.icon), icon);
        QCOMPARE(asked.buttons, MsgButtons::Ok);
        QVERIFY(!window->IsComparing());
        QCOMPARE(window->GridModel()->rowCount(), rows);
        QVERIFY(Child<QPushButton>(window, "chkShowOptions")->isChecked());
        QVERIFY(Child<QGroupBox>(window, "fraOptions")->isVisible());
        QVERIFY(Child<QPushButton>(window, "cmdFix")->isVisible());
    }

    void compareClosesTheOptionsShowsTidiedListsAndOffersFix()
    {
        frmCompare* window = OpenWindow();
        auto* options = Child<QPushButton>(window, "chkShowOptions");
        auto* fix = Child<QPushButton>(window, "cmdFix");
        QVERIFY(!fix->isVisible());
        QTest::mouseClick(options, Qt::LeftButton);
        QVERIFY(Child<QGroupBox>(window, "fraOptions")->isVisible());
        QVERIFY(!Child<QTableView>(window, "grdCompare")->isVisible());

        auto* extensions = Child<QLineEdit>(window, "txtExtensions");
        QTest::keyClicks(extensions, " bak ;");
        QCOMPARE(Setting("Extensions"), QStringLiteral(" bak ;"));

        QSignalSpy finished(window, &frmCompare::ComparisonFinished);
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
        // The frame is closed before the walk starts.
        QVERIFY(!options->isChecked());
        QVERIFY(Child<QTableView>(window, "grdCompare")->isVisible());
        QVERIFY(finished.wait(30000));

        QCOMPARE(extensions->text(), QStringLiteral("bak"));
        QCOMPARE(Setting("Extensions"), QStringLiteral(" bak ;"));
        QVERIFY(fix->isVisible());
        QVERIFY(fix->isEnabled());
        QVERIFY(Child<QPushButton>(window, "cmdCompare")->isEnabled());
        QCOMPARE(Child<QLabel>(window, "MESSAGE")->text(), QString());
        for (const ComparisonRow& row : window->GridModel()->Rows())
            QVERIFY(row.displayName != "/old.bak");
        QVERIFY(Asked().asked.empty());

        // Tidied once, as the command line does: "bak;;" keeps an empty entry, which excludes
        // every name without an extension, the folders here.
        extensions->clear();
        QTest::keyClicks(extensions, "bak;;");
        QVERIFY(RunCompare(window));
        QCOMPARE(extensions->text(), QStringLiteral("bak;"));
        QVERIFY(window->GridModel()->rowCount() > 0);
        for (const ComparisonRow& row : window->GridModel()->Rows())
            QVERIFY2(
                row.kindIcon == IconKey::File && row.displayName.find('/', 1) == std::string::npos,
                row.displayName.c_str());

        // Nothing to compare: an empty grid, said so.
        SetFolders(window, (*dir_).MakeFolder("empty1"), (*dir_).MakeFolder("empty2"));
        QVERIFY(RunCompare(window));
        QCOMPARE(window->GridModel()->rowCount(), 0);
        QCOMPARE(Child<QLabel>(window, "MESSAGE")->text(),
            QStringLiteral("No files or folders were found to compare."));
    }

    void aClickTicksOneDirectionPerRow()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        const int newer = RowOf(model, "/newer.txt");
        const ComparisonRow& row = model->Rows()[static_cast<size_t>(newer)];

        ClickCell(grid, newer, CompareGridModel::FixTarget);
        QCOMPARE(row.fixTarget, FixMark::On);
        ClickCell(grid, newer, CompareGridModel::FixSource);
        QCOMPARE(row.fixSource, FixMark::On);
        QCOMPARE(row.fixTarget, FixMark::Off);
        ClickCell(grid, newer, CompareGridModel::FixSource);
        QCOMPARE(row.fixSource, FixMark::Off);
        QCOMPARE(row.fixTarget, FixMark::Off);
        // The same from the keyboard.
        grid->setCurrentIndex(model->index(newer, CompareGridModel::FixTarget));
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(row.fixTarget, FixMark::On);

        // A row that can only be fixed one way never gains the other box.
        const int lone = RowOf(model, "/only-src.txt");
        const ComparisonRow& oneWay = model->Rows()[static_cast<size_t>(lone)];
        ClickCell(grid, lone, CompareGridModel::FixSource);
        ClickCell(grid, lone, CompareGridModel::ResultText);
        QCOMPARE(oneWay.fixSource, FixMark::None);
        QCOMPARE(oneWay.fixTarget, FixMark::Off);
    }

    void fixRepairsBetweenTheComparedRootsCountsFailuresOutAndHidesFix()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const CompareGridModel* model = window->GridModel();
        for (const char* name : {"/newer.txt", "/only-src.txt", "/lone"})
            ClickCell(grid, RowOf(model, name), CompareGridModel::FixTarget);
        // A selector changed since the comparison does not redirect the repair.
        Child<uctSelectDir>(window, "uctSelSource")->SetFolder(Q(dir_->MakeFolder("elsewhere")));

        test::ScopedFaultyFileSystem fs;
        fs->Fail(FsOp::CopyFile, (*dir_)("tgt/only-src.txt"), ENOSPC);
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);

        QTRY_COMPARE(Asked().asked.size(), size_t(2));
        const MessageRequest& failure = Asked().asked[0];
        QCOMPARE(failure.title, kTitle);
        QCOMPARE(failure.icon, MsgIcon::Exclamation);
        QVERIFY2(failure.text.startsWith(
                     QStringLiteral("There was a problem fixing file /only-src.txt\r\nError: %1\r\n"
                                    "Description: ")
                         .arg(ENOSPC)),
            qPrintable(failure.text));
        const MessageRequest& closing = Asked().asked[1];
        QCOMPARE(closing.title, kTitle);
        QCOMPARE(closing.text, QStringLiteral("2 files/folders have been fixed."));
        QCOMPARE(closing.icon, MsgIcon::Information);

        QCOMPARE(dir_->Read("tgt/newer.txt"), std::string("source, newer"));
        QCOMPARE(dir_->Read("tgt/lone/x.txt"), std::string("x"));
        QVERIFY(!dir_->Exists("tgt/only-src.txt"));
        QVERIFY(!dir_->Exists("elsewhere/newer.txt"));

        const auto& rows = model->Rows();
        const ComparisonRow& fixedRow = rows[static_cast<size_t>(RowOf(model, "/lone"))];
        QCOMPARE(fixedRow.resultIcon, IconKey::Checkmark);
        QCOMPARE(
            model->index(RowOf(model, "/lone"), CompareGridModel::ResultText).data().toString(),
            QStringLiteral("Sub-folder was not found in target folder (FIXED)"));
        const ComparisonRow& failedRow = rows[static_cast<size_t>(RowOf(model, "/only-src.txt"))];
        QCOMPARE(failedRow.fixTarget, FixMark::On);
        QCOMPARE(failedRow.resultIcon, IconKey::ArrowRedR);

        QVERIFY(!Child<QPushButton>(window, "cmdFix")->isVisible());
        QCOMPARE(Child<QLabel>(window, "MESSAGE")->text(), QStringLiteral("Fixing /only-src.txt"));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void settingsAreWrittenAndRemovedAtTheirMoments()
    {
        frmCompare* window = OpenWindow();
        QTest::mouseClick(Child<QPushButton>(window, "chkShowOptions"), Qt::LeftButton);
        auto* flag = Child<QCheckBox>(window, "chkOption_3");
        QCOMPARE(flag->property("tag").toString(), QStringLiteral("TGT_NEWER"));
        QCOMPARE(Setting("TGT_NEWER"), QStringLiteral("<none>"));
        ClickCheckBox(flag);
        QCOMPARE(Setting("TGT_NEWER"), QStringLiteral("0"));
        ClickCheckBox(Child<QCheckBox>(window, "chkSubfolders"));
        QCOMPARE(Setting("CompareSubfolders"), QStringLiteral("0"));
        QTest::keyClicks(Child<QLineEdit>(window, "txtPrefix"), "~");
        QCOMPARE(Setting("Prefix"), QStringLiteral("~"));
        QCOMPARE(Setting("SourceFolder"), QStringLiteral("<none>"));

        window->close();
        QCOMPARE(Setting("SourceFolder"), Q((*dir_)("src")));
        QCOMPARE(Setting("TargetFolder"), Q((*dir_)("tgt")));

        // The next window starts from what was saved.
        window_ = std::make_unique<frmCompare>();
        QCOMPARE(Child<uctSelectDir>(window_.get(), "uctSelSource")->Folder(), Q((*dir_)("src")));
        QVERIFY(!Child<QCheckBox>(window_.get(), "chkOption_3")->isChecked());
        QVERIFY(Child<QCheckBox>(window_.get(), "chkOption_2")->isChecked());
        QVERIFY(!Child<QCheckBox>(window_.get(), "chkSubfolders")->isChecked());
        QCOMPARE(Child<QLineEdit>(window_.get(), "txtPrefix")->text(), QStringLiteral("~"));

        WriteSetting(QStringLiteral("Compare"), QStringLiteral("SaveFolders"), QStringLiteral("0"));
        window_->close();
        QCOMPARE(Setting("SourceFolder"), QStringLiteral("<none>"));
        QCOMPARE(Setting("TargetFolder"), QStringLiteral("<none>"));
    }

    void printWritesTheReportAndOpensIt()
    {
        dir_->MakeFile("src/a&<b>.txt", "markup in a name");
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        QFile::remove(Q(test::OpenedFilesLog()));

        window->PrintData();

        const std::string path = GetTempFolder() + "dir_compare.htm";
        QFile report(Q(path));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(report.readAll());
        QVERIFY(html.contains(QStringLiteral(">/a&amp;&lt;b&gt;.txt&nbsp;</td>")));
        QVERIFY(!html.contains(QStringLiteral("<b>")));
        const QString icon = Q(FileUrl((DataFolder() + "/images/icoArrowRedR.gif").toStdString()));
        QVERIFY(html.contains(QStringLiteral("<img src=\"%1\" border=\"0\">").arg(icon)));
        QVERIFY(html.contains(QStringLiteral("Source file was not found in target folder&nbsp;")));
        QCOMPARE(html.count(QStringLiteral("<tr>")), window->GridModel()->rowCount() + 1);

        QFile log(Q(test::OpenedFilesLog()));
        QTRY_VERIFY(log.exists() && log.size() > 0);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).trimmed(), Q(path));
    }

    void detailsOfATargetOnlyFile()
    {
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        DoubleClickCell(grid, RowOf(window->GridModel(), "/only-tgt.txt"), CompareGridModel::Name);

        QPointer<frmCompareInfo> details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        QVERIFY(details->isModal());
        QCOMPARE(details->windowTitle(), QStringLiteral("Comparison Object Details"));
        QCOMPARE(Child<QLabel>(details, "lblObject")->text(), QStringLiteral("/only-tgt.txt"));
        auto* properties = Child<QTableWidget>(details, "grdProperties");
        QCOMPARE(properties->horizontalHeaderItem(0)->text(), QStringLiteral("Source File"));
        QCOMPARE(properties->horizontalHeaderItem(1)->text(), QStringLiteral("Property"));
        QCOMPARE(properties->horizontalHeaderItem(2)->text(), QStringLiteral("Target File"));
        QCOMPARE(Column(properties, 1),
            QStringList(
                {"Attributes", "DateCreated", "DateLastAccessed", "DateLastModified", "Drive",
                    "Name", "ParentFolder", "Path", "ShortName", "ShortPath", "Size", "Type"}));
        QCOMPARE(Column(properties, 0), QStringList(12, QString()));
        QCOMPARE(Property(properties, "Name", 2), QStringLiteral("only-tgt.txt"));
        QCOMPARE(Property(properties, "Size", 2), QStringLiteral("5"));
        QCOMPARE(Property(properties, "Path", 2), Q((*dir_)("tgt/only-tgt.txt")));
        QCOMPARE(Property(properties, "ParentFolder", 2), Q((*dir_)("tgt")));
        struct stat st { };
        QCOMPARE(::stat((*dir_)("tgt/only-tgt.txt").c_str(), &st), 0);
        QCOMPARE(Property(properties, "Attributes", 2), QString::number(st.st_mode));
        QVERIFY(!Property(properties, "DateLastModified", 2).isEmpty());
        QVERIFY(!Property(properties, "Drive", 2).isEmpty());

        QTest::mouseClick(Child<QPushButton>(details, "cmdClose"), Qt::LeftButton);
        QTRY_VERIFY(details.isNull());
    }

    // Two sides a few seconds apart: the row says one is newer, so the dates must differ too
    // (the short date and the long time); the drive is the mount the file lies on.
    void detailsDatesShowTheSeconds()
    {
        dir_->MakeFile("src/close.txt", "a", kOld + 7);
        dir_->MakeFile("tgt/close.txt", "a", kOld);
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        DoubleClickCell(grid, RowOf(window->GridModel(), "/close.txt"), CompareGridModel::Name);
        QPointer<frmCompareInfo> details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        auto* properties = Child<QTableWidget>(details, "grdProperties");
        const QString source = Property(properties, "DateLastModified", 0);
        const QString target = Property(properties, "DateLastModified", 2);
        QCOMPARE(source, NullToText(QDateTime::fromSecsSinceEpoch(kOld + 7)));
        QCOMPARE(target, NullToText(QDateTime::fromSecsSinceEpoch(kOld)));
        QVERIFY(source != target);
        QCOMPARE(Property(properties, "Drive", 0), Q(MountPointOf((*dir_)("src/close.txt"))));
        details->close();
    }

    void detailsOfAFolderShownWithFullPaths()
    {
        WriteSetting(
            QStringLiteral("Compare"), QStringLiteral("ShowFullPath"), QStringLiteral("1"));
        frmCompare* window = OpenWindow();
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        DoubleClickCell(
            grid, RowOf(window->GridModel(), (*dir_)("src/tree")), CompareGridModel::Name);

        QPointer<frmCompareInfo> details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        QCOMPARE(Child<QLabel>(details, "lblObject")->text(), QStringLiteral("/tree"));
        auto* properties = Child<QTableWidget>(details, "grdProperties");
        QCOMPARE(properties->horizontalHeaderItem(0)->text(), QStringLiteral("Source Folder"));
        QCOMPARE(properties->rowCount(), 14);
        QCOMPARE(Property(properties, "Files", 0), QStringLiteral("1"));
        QCOMPARE(Property(properties, "Subfolders", 0), QStringLiteral("1"));
        QCOMPARE(Property(properties, "Files", 2), QStringLiteral("1"));
        QCOMPARE(Property(properties, "Subfolders", 2), QStringLiteral("0"));
        QCOMPARE(Property(properties, "Type", 0),
            QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment());
        QTRY_VERIFY(!details->IsSummingSize());
        QCOMPARE(Property(properties, "Size", 0), QStringLiteral("7")); // aaa + bbbb, below too
        QCOMPARE(Property(properties, "Size", 2), QStringLiteral("2"));
        details->close();
        QTRY_VERIFY(details.isNull());

        // What cannot be read is said in its cell; the rest of the column is still filled.
        test::ScopedFaultyFileSystem fs;
        fs->Fail(FsOp::GetInfo, (*dir_)("tgt/tree"), EACCES);
        fs->Fail(FsOp::ListFolder, (*dir_)("tgt/tree"), EACCES);
        fs->Fail(FsOp::ListFolder, (*dir_)("src/tree/deep"), EACCES);
        DoubleClickCell(
            grid, RowOf(window->GridModel(), (*dir_)("src/tree")), CompareGridModel::Name);
        details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        properties = Child<QTableWidget>(details, "grdProperties");
        QVERIFY(
            Property(properties, "Attributes", 2).startsWith(QStringLiteral("(cannot be read: ")));
        QVERIFY(Property(properties, "Files", 2).startsWith(QStringLiteral("(cannot be listed: ")));
        QCOMPARE(Property(properties, "Name", 2), QStringLiteral("tree"));
        QTRY_VERIFY(!details->IsSummingSize());
        QCOMPARE(Property(properties, "Size", 0), QStringLiteral("3 (incomplete)"));
        QCOMPARE(Property(properties, "Size", 2), QStringLiteral("0 (incomplete)"));
        details->close();
    }

    void detailsOfARepairedTargetOnlyFileUnderARootThatBeginsWithTheSourceRoot()
    {
        // The target root's text begins with the source root's, and a repaired row no longer
        // carries the target-only icon: the name must still lose the target root.
        WriteSetting(
            QStringLiteral("Compare"), QStringLiteral("ShowFullPath"), QStringLiteral("1"));
        dir_->MakeFile("src-copy/only.txt", "copy");
        frmCompare* window = OpenWindow();
        SetFolders(window, (*dir_)("src"), (*dir_)("src-copy"));
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const int row = RowOf(window->GridModel(), (*dir_)("src-copy/only.txt"));
        ClickCell(grid, row, CompareGridModel::FixSource);
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);
        QTRY_COMPARE(
            window->GridModel()->Rows()[static_cast<size_t>(row)].resultIcon, IconKey::Checkmark);

        DoubleClickCell(grid, row, CompareGridModel::Name);
        QPointer<frmCompareInfo> details = window->findChild<frmCompareInfo*>();
        QVERIFY(details);
        QCOMPARE(Child<QLabel>(details, "lblObject")->text(), QStringLiteral("/only.txt"));
        auto* properties = Child<QTableWidget>(details, "grdProperties");
        QCOMPARE(Property(properties, "Path", 0), Q((*dir_)("src/only.txt")));
        QCOMPARE(Property(properties, "Path", 2), Q((*dir_)("src-copy/only.txt")));
        details->close();
    }

    void closingTheWindowDuringAWalkStopsItSafely()
    {
        for (int i = 0; i < 40; ++i) {
            dir_->MakeFile("src/f" + std::to_string(i) + "/x.txt", "x");
            dir_->MakeFile("tgt/f" + std::to_string(i) + "/x.txt", "x");
        }
        QMdiArea area;
        frmCompare* window = OpenInArea(area);
        auto* subWindow = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        subWindow->resize(200, 150); // snaps back to the window's least size
        QCOMPARE(subWindow->size(), QSize(600, 400));

        auto gate = std::make_unique<GateFileSystem>();
        GateFileSystem* walk = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
        QTRY_VERIFY(walk->entered);
        QVERIFY(window->IsComparing());
        QVERIFY(!Child<QPushButton>(window, "cmdCompare")->isEnabled());
        QVERIFY(QGuiApplication::overrideCursor());

        QPointer<frmCompare> alive(window);
        QTest::mouseClick(Child<QPushButton>(window, "cmdClose"), Qt::LeftButton);
        QTRY_VERIFY(alive.isNull());
        QCOMPARE(Setting("SourceFolder"), Q((*dir_)("src")));
        QVERIFY(!QGuiApplication::overrideCursor());

        walk->Release();
        ToolWorkers().waitForDone();
        // The walk ended after the entry it was on, not after the 40 folders.
        QVERIFY2(walk->listings <= 2, qPrintable(QString::number(walk->listings)));
    }

    void closingTheWindowAtARepairFailureStopsTheRepairThere()
    {
        for (int i = 0; i < 20; ++i)
            dir_->MakeFile("src/only-" + std::to_string(i) + ".txt", "x", kOld);
        QMdiArea area;
        frmCompare* window = OpenInArea(area);
        auto* subWindow = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(RunCompare(window));
        auto* grid = Child<QTableView>(window, "grdCompare");
        const auto& rows = window->GridModel()->Rows();
        std::string first;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].fixTarget != FixMark::Off)
                continue;
            if (first.empty())
                first = rows[i].displayName;
            ClickCell(grid, static_cast<int>(i), CompareGridModel::FixTarget);
        }
        QVERIFY(!first.empty());

        // The first row fails; the user closes the window while its message is up.
        auto acting = std::make_unique<ActingMessages>();
        ActingMessages* asked = acting.get();
        asked->whileShown = [subWindow](const MessageRequest& request) {
            if (request.icon == MsgIcon::Exclamation)
                subWindow->close();
        };
        std::unique_ptr<Messages> previous = SetMessages(std::move(acting));
        test::ScopedFaultyFileSystem fs;
        fs->Fail(FsOp::Any, (*dir_)("src") + first, ENOSPC);

        QPointer<frmCompare> alive(window);
        QTest::mouseClick(Child<QPushButton>(window, "cmdFix"), Qt::LeftButton);
        QVERIFY(window->IsRepairing());
        QVERIFY(QGuiApplication::overrideCursor());
        QVERIFY(!Child<QPushButton>(window, "cmdFix")->isEnabled());
        QVERIFY(!Child<QPushButton>(window, "cmdCompare")->isEnabled());
        QTRY_VERIFY(alive.isNull());
        ToolWorkers().waitForDone();

        // The failure was seen and answered before any other copy; none followed the close.
        QCOMPARE(asked->asked.size(), size_t(1));
        QVERIFY(asked->asked[0].text.startsWith(Q("There was a problem fixing ")));
        int copies = 0;
        for (const test::FaultyFileSystem::Call& call : fs->Calls())
            copies += call.op == FsOp::CopyFile || call.op == FsOp::CopyFolder;
        QCOMPARE(copies, 1);
        for (int i = 0; i < 20; ++i)
            QVERIFY(!dir_->Exists("tgt/only-" + std::to_string(i) + ".txt"));
        SetMessages(std::move(previous));
    }

    // In the frame, the window's own access keys win while it is active: Alt+F is "&Fix" once
    // Fix is offered, the frame's "&File" before; the frame's menus stay reachable with F10.
    void accessKeysInTheFrame()
    {
        ClearToolRegistry();
        RegisterCompareTools();
        frmMain frame;
        frame.Start();
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frame.tlbMain_ButtonClick(QStringLiteral("DirCompare"));
        QTRY_VERIFY(frame.mdiArea()->activeSubWindow());
        auto* window = qobject_cast<frmCompare*>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(window);
        SetFolders(window, (*dir_)("src"), (*dir_)("tgt"));
        auto* fileMenu = Child<QMenu>(&frame, "mnuFile");
        // A closed menu hands the activation back to the frame only later on this platform.
        const auto activateFrame = [&frame] {
            QApplication::setActiveWindow(&frame);
            QTRY_COMPARE(QApplication::activeWindow(), &frame);
        };

        // Before a comparison there is no Fix: Alt+F opens the File menu.
        Child<QPushButton>(window, "cmdCompare")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(fileMenu->isVisible());
        QTest::keyClick(fileMenu, Qt::Key_Escape);
        QTRY_VERIFY(!fileMenu->isVisible());
        activateFrame();

        // Alt+M compares, then Alt+F fixes (nothing ticked: the closing count says so).
        auto* grid = Child<QTableView>(window, "grdCompare");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_M, Qt::AltModifier);
        QTRY_VERIFY(!window->IsComparing() && Child<QPushButton>(window, "cmdFix")->isVisible());
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(Asked().asked.size(), size_t(1));
        QCOMPARE(Asked().asked[0].text, QStringLiteral("0 files/folders have been fixed."));
        QVERIFY(!fileMenu->isVisible());

        // F10 reaches the frame's menus whatever has the focus.
        activateFrame();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F10);
        QTRY_VERIFY(fileMenu->isVisible());
        QTest::keyClick(fileMenu, Qt::Key_Escape);
        QTRY_VERIFY(!fileMenu->isVisible());

        // So does Alt pressed and let go alone: the menu bar takes the keyboard.
        activateFrame();
        grid->setFocus();
        QTest::keyPress(grid, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(grid, Qt::Key_Alt);
        QTRY_VERIFY(frame.menuBar()->activeAction());
        QCOMPARE(frame.menuBar()->activeAction(), fileMenu->menuAction());
    }

    void inTheFrameEachRequestOpensAWindowThatPrintsAndClosesMidWalk()
    {
        ClearToolRegistry();
        RegisterCompareTools();
        frmMain frame;
        frame.Start();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.tlbMain_ButtonClick(QStringLiteral("DirCompare"));
        frame.tlbMain_ButtonClick(QStringLiteral("DirCompare"));
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 2);
        QTRY_VERIFY(frame.mdiArea()->activeSubWindow());
        auto* window = qobject_cast<frmCompare*>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(window);
        QTRY_VERIFY(Child<QAction>(&frame, "mnuFile_Print")->isEnabled());

        SetFolders(window, (*dir_)("src"), (*dir_)("tgt"));
        QVERIFY(RunCompare(window));
        QFile::remove(Q(test::OpenedFilesLog()));
        frame.PrintActiveChild();
        QFile log(Q(test::OpenedFilesLog()));
        QTRY_VERIFY(log.exists() && log.size() > 0);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(
            QString::fromUtf8(log.readAll()).trimmed(), Q(GetTempFolder() + "dir_compare.htm"));

        // Quitting while a walk is held inside its first listing.
        auto gate = std::make_unique<GateFileSystem>();
        GateFileSystem* walk = gate.get();
        test::ScopedFileSystem installed(std::move(gate));
        QTest::mouseClick(Child<QPushButton>(window, "cmdCompare"), Qt::LeftButton);
        QTRY_VERIFY(walk->entered);
        QPointer<frmCompare> alive(window);
        QVERIFY(frame.close());
        QTRY_VERIFY(alive.isNull());
        QTRY_COMPARE(frame.mdiArea()->subWindowList().size(), 0);
        walk->Release();
        ToolWorkers().waitForDone();
        QVERIFY(walk->listings <= 2);
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

} // namespace parvane

PARVANE_WINDOW_TEST_MAIN(parvane::CompareWindowTest)
#include "CompareWindowTest.moc"
