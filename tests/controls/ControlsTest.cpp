// The image store and the folder selector.

#include "ScriptedChooser.h"
#include "TestDir.h"
#include "WindowTestMain.h"

#include "controls/frmImages.h"
#include "controls/uctSelectDir.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace parvane;

using test::ScopedScriptedChooser;

class ControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKeyHasAPictureThatMatchesBack()
    {
        const frmImages& images = frmImages::instance();
        const QStringList keys = images.Keys();
        QCOMPARE(keys.size(), 18);
        QSet<qint64> seen;
        for (const QString& key : keys) {
            const QPixmap picture = images.GetPicture(key);
            QVERIFY2(!picture.isNull(), qPrintable(key));
            QCOMPARE(picture.deviceIndependentSize(), QSizeF(16, 16));
            QCOMPARE(images.MatchPicture(picture), key);
            QCOMPARE(images.GetPicture(key).cacheKey(), picture.cacheKey());
            QVERIFY2(!images.GetIcon(key).isNull(), qPrintable(key));
            seen.insert(picture.cacheKey());
        }
        QCOMPARE(seen.size(), keys.size());
    }

    void unknownKeysAndForeignPicturesGiveNothing()
    {
        const frmImages& images = frmImages::instance();
        QVERIFY(images.GetPicture(QStringLiteral("file")).isNull()); // keys are exact
        QVERIFY(images.GetIcon(QStringLiteral("Nothing")).isNull());
        QCOMPARE(images.MatchPicture(QPixmap()), QString());
        QPixmap lookalike(16, 16);
        lookalike.fill(Qt::red);
        QCOMPARE(images.MatchPicture(lookalike), QString());
        QCOMPARE(images.MatchPicture(images.CheckOn()), QString());
        QCOMPARE(images.CheckOn().deviceIndependentSize(), QSizeF(13, 13));
        QCOMPARE(images.CheckOff().deviceIndependentSize(), QSizeF(13, 13));
        QVERIFY(images.CheckOn().cacheKey() != images.CheckOff().cacheKey());
        QVERIFY(images.CheckOn().toImage() != images.CheckOff().toImage());
    }

    void selectorAsksWithItsCaptionAndStartsAtAnExistingFolder()
    {
        test::TestDir dir;
        ScopedScriptedChooser chooser;
        uctSelectDir selector;
        selector.SetCaption(QStringLiteral("Select folder to search"));
        const QString existing = QString::fromStdString(dir.path());
        selector.SetFolder(existing);
        QCOMPARE(selector.Folder(), existing); // shown as given, nothing appended

        auto* button = selector.findChild<QPushButton*>(QStringLiteral("cmdSelect"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Select..."));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(chooser->requests.size(), size_t(1));
        QCOMPARE(chooser->requests[0].title, QStringLiteral("Select Folder"));
        QCOMPARE(chooser->requests[0].prompt, QStringLiteral("Select the Select folder to search"));
        QCOMPARE(chooser->requests[0].startFolder, existing);
        QCOMPARE(selector.Folder(), existing); // cancelled: unchanged

        selector.SetFolder(existing + QStringLiteral("/gone"));
        auto* label = selector.findChild<QLabel*>(QStringLiteral("lblDirectory"));
        QVERIFY(label);
        // A screen reader reads the folder the field shows; the caption is what it is.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(label);
        QVERIFY(field);
        QCOMPARE(field->text(QAccessible::Name), existing + QStringLiteral("/gone"));
        QCOMPARE(field->text(QAccessible::Description), QStringLiteral("Select folder to search"));
        const auto labelledBy = field->relations(QAccessible::Label);
        QVERIFY(!labelledBy.isEmpty());
        QCOMPARE(labelledBy.first().first->text(QAccessible::Name),
            QStringLiteral("Select folder to search"));
        QTest::mouseDClick(label, Qt::LeftButton);
        QCOMPARE(chooser->requests.size(), size_t(2));
        QCOMPARE(chooser->requests[1].startFolder, QString());
    }

    void chosenFolderGetsOneTrailingSlash_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("shown");
        QTest::newRow("without") << "/home/ann/docs"
                                 << "/home/ann/docs/";
        QTest::newRow("with") << "/home/ann/docs/"
                              << "/home/ann/docs/";
        QTest::newRow("root") << "/"
                              << "/";
    }

    void chosenFolderGetsOneTrailingSlash()
    {
        QFETCH(QString, reported);
        QFETCH(QString, shown);
        ScopedScriptedChooser chooser;
        chooser->answer = reported;
        uctSelectDir selector;
        selector.SetCaption(QStringLiteral("Source Directory"));
        QSignalSpy changed(&selector, &uctSelectDir::FolderChanged);
        QTest::mouseClick(
            selector.findChild<QPushButton*>(QStringLiteral("cmdSelect")), Qt::LeftButton);
        QCOMPARE(chooser->requests.at(0).prompt, QStringLiteral("Select the Source Directory"));
        QCOMPARE(selector.Folder(), shown);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), shown);
    }

    void buttonStaysAtTheRightEdge()
    {
        uctSelectDir selector;
        selector.SetFolder(QStringLiteral("/a/very/long/path/that/should/not/widen/the/control/")
            + QString(200, QLatin1Char('x')));
        selector.resize(460, selector.sizeHint().height());
        selector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&selector));
        auto* button = selector.findChild<QPushButton*>(QStringLiteral("cmdSelect"));
        auto* label = selector.findChild<QLabel*>(QStringLiteral("lblDirectory"));
        for (const int width : {460, 240}) {
            selector.resize(width, selector.height());
            QTRY_COMPARE(selector.width(), width);
            QTRY_COMPARE(button->geometry().right(), width - 1 - 8);
            QVERIFY(label->geometry().right() < button->geometry().left());
        }
    }
};

PARVANE_WINDOW_TEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
