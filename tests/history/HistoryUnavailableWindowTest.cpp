// Without a usable history (a damaged database): the program's start says so once, and a
// window's run goes on, its closing message saying that it cannot be undone, Undo last run off.

#include "FindChild.h"
#include "ScriptedMessages.h"
#include "TestDir.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "controls/BackgroundRun.h"
#include "controls/uctSelectDir.h"
#include "history/History.h"
#include "history/WindowHistory.h"
#include "replace/frmReplace.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace parvane;

// Plants a file that is no database where the history is looked for, then drives the program's
// start and a replace window over it. Qt Test calls initTestCase once before the first test, and
// the file stays in place, so both tests meet the same damage. The tests read what the user would
// see from the fixture's scripted messages, while cleanup lets the workers end between tests.
class HistoryUnavailableWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Before anything opens the history: a database that is not one.
    void initTestCase()
    {
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Parvane");
        QVERIFY(QDir().mkpath(folder));
        QFile db(folder + QStringLiteral("/history.db"));
        QVERIFY(db.open(QIODevice::WriteOnly));
        // The write may still sit in QFile's buffer here; db going out of scope closes the file
        // and so flushes it before the first test runs.
        db.write(QByteArray(8192, 'Z'));
    }
    void cleanup() { ToolWorkers().waitForDone(); }

    void theStartSaysSoOnce()
    {
        test::WindowFixture f;
        RecoverAtStart(nullptr);
        RecoverAtStart(nullptr);
        // Two starts and one message: the second call has to stay silent. A failed QCOMPARE leaves
        // the slot, so asked[0] below is reached only when it exists.
        QCOMPARE(f.Messages().asked.size(), size_t {1});
        QVERIFY2(f.Messages().asked[0].text.contains(QStringLiteral("is damaged")),
            qPrintable(f.Messages().asked[0].text));
    }

    void aReplaceGoesOnAndItsClosingMessageSaysItCannotBeUndone()
    {
        test::WindowFixture f;
        f.Dir().MakeFile("a.txt", "foo");
        auto* window = f.Open<frmReplace>();
        test::Child<uctSelectDir>(window, "uctSelectDir")
            ->SetFolder(QString::fromStdString(f.Dir().path()));
        test::Child<QLineEdit>(window, "txtExtensions")->setText(QStringLiteral("txt"));
        test::Child<QLineEdit>(window, "txtFind")->setText(QStringLiteral("foo"));
        test::Child<QLineEdit>(window, "txtReplace")->setText(QStringLiteral("bar"));
        QTest::mouseClick(test::Child<QPushButton>(window, "cmdReplace"), Qt::LeftButton);
        // Waits by running the event loop, which a plain loop on IsRunning would starve.
        QTRY_VERIFY(!window->IsRunning());
        QCOMPARE(f.Dir().Read("a.txt"), std::string("bar"));
        QCOMPARE(f.Messages().Conversation().last(),
            QStringLiteral("exclamation/ok: ") + QString::fromLatin1(History::kNoHistoryNote));
        QVERIFY(!test::Child<QPushButton>(window, "cmdUndoLast")->isEnabled());
    }
};

PARVANE_WINDOW_TEST_MAIN(HistoryUnavailableWindowTest)

#include "HistoryUnavailableWindowTest.moc"
