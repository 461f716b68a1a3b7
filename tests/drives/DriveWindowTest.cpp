// The drive information window over a fabricated machine: the twelve columns as wide as their
// texts, ready and not-ready rows, what could not be read, the used share behind Free Space,
// Refresh, the report, one shared window in the frame, and closing while a mount hangs.

#include "FakeMachine.h"
#include "FindChild.h"
#include "OpenedFiles.h"
#include "ScriptedMessages.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "common/FormStuff.h"
#include "common/Shell.h"
#include "controls/BackgroundRun.h"
#include "controls/ToolRegistry.h"
#include "drives/DriveListModel.h"
#include "drives/DriveReport.h"
#include "drives/DriveTools.h"
#include "drives/UsedShareDelegate.h"
#include "drives/frmDrives.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

using namespace parvane;

namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

QString Size(uint64_t bytes)
{
    return QString::fromStdString(FormatDriveSize(static_cast<double>(bytes)));
}

// A disk half full with a label and a serial whose top bit is set, a network share, a dead
// network mount, and a USB stick's slot without a medium.
void Fabricate(test::FakeMachine& m)
{
    m.Disk("sda", false, 1000);
    m.Device("8:1", "sda1", "sda");
    m.Disk("sdb", true, 0, "usb");
    m.Label("sda1", "System");
    m.Uuid("sda1", "fedcba98-7654-3210-0123-456789abcdef");
    m.Mount("0:21", "/", "/proc", "rw", "proc", "proc");
    m.Mount("8:1", "/", "/", "rw", "ext4", "/dev/sda1");
    m.Mount("0:50", "/", "/net/share", "rw", "nfs4", "server:/export");
    m.Mount("0:51", "/", "/net/archive", "rw", "nfs4", "archive:/old");
    m.space->Answer("/", 100 * kGiB, 50 * kGiB, 40 * kGiB);
    m.space->Answer("/net/share", 2 * kGiB, 2 * kGiB, 2 * kGiB);
    m.space->Hang("/net/archive");
}

DriveListRequest RequestFor(const test::FakeMachine& machine, std::chrono::milliseconds limit)
{
    DriveListRequest request;
    request.sources = machine.Sources();
    request.timeLimit = limit;
    return request;
}

class Window {
public:
    explicit Window(DriveListRequest request)
        : form(new frmDrives(nullptr, std::move(request)))
    {
        form->resize(1400, 400);
        form->show();
    }
    ~Window() { delete form.data(); }

    bool Listed() const
    {
        return QTest::qWaitFor([this] { return !form->IsReading(); }, 10000);
    }
    QTreeView* List() const { return test::Child<QTreeView>(form, "lvwDrives"); }
    QAbstractItemModel* Model() const { return List()->model(); }
    QStringList Row(int row) const
    {
        QStringList cells;
        for (int column = 0; column < Model()->columnCount(); ++column)
            cells << Model()->index(row, column).data().toString();
        return cells;
    }

    QPointer<frmDrives> form;
};

} // namespace

class DriveWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FakeMachine> machine;

private Q_SLOTS:
    void init()
    {
        test::ForgetOpenedFiles();
        machine = std::make_unique<test::FakeMachine>();
        Fabricate(*machine);
    }
    void cleanup()
    {
        machine->space->Release();
        ToolWorkers().waitForDone();
        machine.reset();
    }

    // The columns in order; a ready row with every cell, the not-ready rows with the drive,
    // its type, False, its path and share name only; the mount that did not answer is named.
    void listsReadyAndNotReadyDrives()
    {
        Window window(RequestFor(*machine, std::chrono::milliseconds(300)));
        QCOMPARE(window.form->windowTitle(), QStringLiteral("Disk Drive Information"));
        QVERIFY(window.Listed());
        QVERIFY(!QGuiApplication::overrideCursor());

        QStringList headers;
        for (int column = 0; column < window.Model()->columnCount(); ++column)
            headers << window.Model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers,
            (QStringList {"Drive", "Available Space", "Drive Type", "File System", "Free Space",
                "Is Ready", "Path", "Root Folder", "Serial Number", "Share Name", "Total Size",
                "Volume Name"}));

        QCOMPARE(window.Model()->rowCount(), 4);
        QCOMPARE(window.Row(0),
            (QStringList {"archive:/old", "", "Network", "", "", "False", "/net/archive", "", "",
                "archive:/old", "", ""}));
        QCOMPARE(window.Row(1),
            (QStringList {"sda1", Size(40 * kGiB), "Fixed", "ext4", Size(50 * kGiB), "True", "/",
                "/", QString::number(static_cast<int32_t>(0xfedcba98u)), "", Size(100 * kGiB),
                "System"}));
        QCOMPARE(window.Row(2),
            (QStringList {
                "sdb", "", "Removable", "", "", "False", "/dev/sdb", "", "", "", "", ""}));
        QCOMPARE(window.Row(3),
            (QStringList {"server:/export", Size(2 * kGiB), "Network", "nfs4", Size(2 * kGiB),
                "True", "/net/share", "/net/share/", "", "server:/export", Size(2 * kGiB), ""}));

        const QString status = test::Child<QLabel>(window.form, "lblStatus")->text();
        QVERIFY2(status.contains(QStringLiteral("/net/archive did not answer within 0.3 seconds")),
            qPrintable(status));

        // Every column as wide as its heading and its texts; the room left over shared out, so
        // the columns fill the list.
        const QHeaderView* header = window.List()->header();
        const QFontMetrics metrics(window.List()->font());
        int total = 0;
        for (int column = 0; column < 12; ++column) {
            int widest = metrics.horizontalAdvance(headers[column]);
            for (int row = 0; row < 4; ++row)
                widest = std::max(widest, metrics.horizontalAdvance(window.Row(row)[column]));
            QVERIFY2(header->sectionSize(column) > widest, qPrintable(headers[column]));
            total += header->sectionSize(column);
        }
        QVERIFY(total >= window.List()->viewport()->width());
        // A wider window shares out its room: the columns fill the list.
        window.form->resize(total + 600, window.form->height());
        QTRY_VERIFY(window.List()->viewport()->width() > total);
        int wide = 0;
        for (int column = 0; column < 12; ++column)
            wide += header->sectionSize(column);
        QCOMPARE(wide, window.List()->viewport()->width());
    }

    // The used share is painted as a bar behind the Free Space text: across the used half of
    // a half-full drive, not beyond it, at least half the cell high, green for a drive below
    // three quarters full, and not at all on a drive that is not ready.
    void usedShareBarBehindFreeSpace()
    {
        Window window(RequestFor(*machine, std::chrono::milliseconds(100)));
        QVERIFY(window.Listed());
        QTreeView* list = window.List();
        QVERIFY(qobject_cast<UsedShareDelegate*>(list->itemDelegateForColumn(kFreeSpaceColumn)));
        list->clearSelection();
        list->setCurrentIndex({});
        // Wide enough that the text, at the left, ends well before the middle.
        list->header()->resizeSection(kFreeSpaceColumn, 400);
        const QImage picture = list->viewport()->grab().toImage();
        const auto at = [&](int row, double across, double down = 0.5) {
            const QRect cell = list->visualRect(window.Model()->index(row, kFreeSpaceColumn));
            return picture.pixelColor(cell.left() + qRound(cell.width() * across),
                cell.top() + qRound(cell.height() * down));
        };
        // Row 1 is the half-full disk; row 3 the share, all free; row 0 not ready.
        const QColor free = at(1, 0.6);
        QCOMPARE(at(1, 0.4), UsedShareDelegate::BarColor(0.5));
        QCOMPARE(at(1, 0.4, 0.26), UsedShareDelegate::BarColor(0.5));
        QCOMPARE(at(1, 0.4, 0.74), UsedShareDelegate::BarColor(0.5));
        QCOMPARE(at(0, 0.4), free);
        QCOMPARE(at(3, 0.4), free);
        QCOMPARE(window.Model()->index(1, kFreeSpaceColumn).data(Qt::ToolTipRole).toString(),
            QStringLiteral("50% in use, ") + Size(50 * kGiB) + QStringLiteral(" free"));
        QVERIFY(UsedShareDelegate::BarColor(0.8) != UsedShareDelegate::BarColor(0.5));
        QVERIFY(UsedShareDelegate::BarColor(0.95) != UsedShareDelegate::BarColor(0.8));
    }

    // F5, or Refresh in the list's context menu, reads the drives again; not while a reading
    // goes on.
    void refreshReadsTheDrivesAgain()
    {
        Window window(RequestFor(*machine, std::chrono::milliseconds(100)));
        QVERIFY(window.Listed());
        QCOMPARE(window.Row(1)[kFreeSpaceColumn], Size(50 * kGiB));

        machine->space->Answer("/", 100 * kGiB, 10 * kGiB, 5 * kGiB);
        QApplication::setActiveWindow(window.form);
        window.List()->setFocus();
        QTest::keyClick(window.List(), Qt::Key_F5);
        QVERIFY(window.form->IsReading());
        auto* refresh = test::Child<QAction>(window.form, "mnuRefresh");
        QVERIFY(!refresh->isEnabled());
        QVERIFY(window.Listed());
        QCOMPARE(window.Row(1)[kFreeSpaceColumn], Size(10 * kGiB));

        QVERIFY(window.List()->actions().contains(refresh));
        QCOMPARE(window.List()->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(refresh->text(), QStringLiteral("&Refresh"));
        QVERIFY(refresh->isEnabled());
        machine->space->Answer("/", 100 * kGiB, 20 * kGiB, 5 * kGiB);
        refresh->trigger();
        QVERIFY(window.Listed());
        QCOMPARE(window.Row(1)[kFreeSpaceColumn], Size(20 * kGiB));
    }

    // Print writes drive_info.htm of the list as shown, one row per drive, and opens it; a
    // second Print replaces it.
    void printsTheReport()
    {
        test::WindowFixture f;
        test::ScriptedMessages* messages = &f.Messages();
        Window window(RequestFor(*machine, std::chrono::milliseconds(100)));
        QVERIFY(window.Listed());
        window.form->PrintData();
        window.form->PrintData();

        const std::string path = GetTempFolder() + "drive_info.htm";
        QCOMPARE(test::OpenedFiles(),
            (QStringList {QString::fromStdString(path), QString::fromStdString(path)}));
        QVERIFY(messages->asked.empty());
        const QString report = QString::fromStdString(test::ReadWholeFile(path));
        QVERIFY(report.startsWith(QStringLiteral("<html><head>")));
        QVERIFY(report.contains(QStringLiteral("<title>Disk Drive Information</title>")));
        QVERIFY(report.endsWith(QStringLiteral("</table></body></html>")));
        const auto cell = [](const QString& text, bool first) {
            return QStringLiteral("<td width=\"\\d+%\" nowrap=\"nowrap\">")
                + QRegularExpression::escape(text) + (first ? "" : "&nbsp;") + "</td>";
        };
        QString notReady = QStringLiteral("<tr>") + cell(QStringLiteral("sdb"), true);
        for (const char* text : {"", "Removable", "", "", "False", "/dev/sdb", "", "", "", "", ""})
            notReady += cell(QLatin1String(text), false);
        QVERIFY2(report.contains(QRegularExpression(notReady + "</tr>")), qPrintable(report));
        QVERIFY(report.contains(
            QRegularExpression("<td width=\"\\d+%\" bgcolor=\"silver\" nowrap=\"nowrap\">Volume "
                               "Name</td></tr>")));
        QCOMPARE(report.count(QStringLiteral("<tr>")), 5);
    }

    // In the frame: one shared window however often it is asked for; Print there writes and
    // opens the report.
    void oneSharedWindowInTheFrame()
    {
        test::WindowFixture f;
        frmMain& frame = f.Frame(RegisterDriveTools);
        auto* item = frame.findChild<QAction*>(QStringLiteral("mnuTools_DriveInfo"));
        QVERIFY(item->isEnabled());
        item->trigger();
        frame.tlbMain_ButtonClick(QStringLiteral("Drive"));
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);
        auto* form = qobject_cast<frmDrives*>(frame.mdiArea()->currentSubWindow()->widget());
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(!form->IsReading(), 20000);

        frame.findChild<QAction*>(QStringLiteral("mnuFile_Print"))->trigger();
        QCOMPARE(test::OpenedFiles(),
            QStringList {QString::fromStdString(GetTempFolder() + "drive_info.htm")});
        ClearToolRegistry();
    }

    // Closing the window while a mount hangs closes it at once, within any time limit; the
    // read stops and nothing of the window is touched afterwards.
    void closedWhileAMountHangs()
    {
        test::WindowFixture f;
        QPointer<frmDrives> form
            = f.OpenInArea<frmDrives>(nullptr, RequestFor(*machine, std::chrono::minutes(10)));
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        QTRY_COMPARE(machine->space->Calls("/net/archive"), 1);
        QVERIFY(form->IsReading());
        QVERIFY(QGuiApplication::overrideCursor());

        sub->close();
        QTRY_VERIFY(!sub);
        QVERIFY(!form);
        QVERIFY(!QGuiApplication::overrideCursor());
        // The read gives up on the stop, not after ten minutes.
        QVERIFY(QTest::qWaitFor([] { return ToolWorkers().activeThreadCount() == 0; }, 5000));
    }
};

PARVANE_WINDOW_TEST_MAIN(DriveWindowTest)
#include "DriveWindowTest.moc"
