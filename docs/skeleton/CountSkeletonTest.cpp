// The skeleton tool, tried as every tool is: its window in the frame, its command.

#include "FindChild.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "cli/CliCommands.h"
#include "controls/frmImages.h"
#include "controls/uctSelectDir.h"
#include "count/CountTools.h"
#include "count/frmCount.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <sstream>

namespace parvane::cli {
// Declared here because CliCommands.h does not list this command.
int RunCount(const Args& args, std::ostream& out, std::ostream& err);
}

using namespace parvane;

class CountSkeletonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWindowCountsInTheFrame()
    {
        test::WindowFixture f;
        f.Dir().MakeFile("tree/a.txt", "a");
        f.Dir().MakeFile("tree/sub/b.txt", "b");
        auto* window = f.OpenInFrame<frmCount>(QStringLiteral("Count"), RegisterCountTools);
        QVERIFY(window);
        QVERIFY(frmImages::instance().Keys().contains(QStringLiteral("Count")));

        // No folder has been chosen yet, so Check refuses before a run starts and the button stays
        // enabled for the second click.
        QTest::mouseClick(test::Child<QPushButton>(window, "cmdCount"), Qt::LeftButton);
        QCOMPARE(f.Messages().Conversation(),
            QStringList {QStringLiteral("exclamation/ok: Please select the folder to count.")});

        test::Child<uctSelectDir>(window, "uctFolder")
            ->SetFolder(QString::fromStdString(f.Dir()("tree")));
        // The spy is made before the click, so the signal cannot come before anyone listens; the
        // wait turns the event loop while the background run works.
        QSignalSpy finished(window, &frmCount::CountFinished);
        QTest::mouseClick(test::Child<QPushButton>(window, "cmdCount"), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        // a.txt and sub/b.txt make 2 files; sub is the 1 folder, as tree itself is not counted.
        QCOMPARE(test::Child<QLabel>(window, "lblResult")->text(),
            QStringLiteral("2 files in 1 folders"));
    }

    void theCommandSaysWhatTheWindowSays()
    {
        test::WindowFixture f;
        f.Dir().MakeFile("tree/a.txt", "a");
        std::ostringstream out;
        std::ostringstream err;
        QCOMPARE(cli::RunCount({f.Dir()("tree")}, out, err), 0);
        QCOMPARE(out.str(), std::string("1 files in 0 folders\n"));
        // The second call adds to the same streams. The first left err empty, since every folder
        // could be read, so err holds just this refusal.
        QCOMPARE(cli::RunCount({f.Dir()("nowhere")}, out, err), 2);
        QCOMPARE(err.str(), std::string("The folder does not exist.\n"));
    }
};

PARVANE_WINDOW_TEST_MAIN(CountSkeletonTest)
#include "CountSkeletonTest.moc"
