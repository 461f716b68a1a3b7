// The options dialog and the about box.

#include "FindChild.h"
#include "ScriptedMessages.h"
#include "WindowTestMain.h"

#include "common/Settings.h"
#include "history/History.h"
#include "shell/frmAbout.h"
#include "shell/frmOptions.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace parvane;

namespace {

using test::Child;

// An unreadable or absent file gives the same empty array as an empty one, so a test can check
// that nothing was stored without first asking whether the file exists.
QByteArray SettingsBytes()
{
    QFile file(SettingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fallback is a marker that no test expects. A key that was never written therefore fails its
// comparison as "<missing>" instead of passing for an empty value.
QString Stored(const char* section, const char* key)
{
    return ReadSetting(
        QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<missing>"));
}

// Clicks the tab that holds the control, as a user must before using it.
void ShowTabOf(QWidget* dialog, QWidget* control)
{
    auto* tabs = Child<QTabWidget>(dialog, "sstOptions");
    // isAncestorOf also finds a control nested deeper in the page, for example inside a group box.
    // If no page holds the control, nothing is clicked and nothing is checked.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(control)) {
            // tabRect is in the tab bar's coordinates, so the click has to go to the bar and not
            // to the tab widget around it.
            QTest::mouseClick(
                tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            QCOMPARE(tabs->currentIndex(), i);
        }
}

// Clicks a control of the options dialog on its tab.
template<typename T> void Click(QWidget* dialog, const char* name)
{
    T* control = Child<T>(dialog, name);
    // The tab comes first: a control on another page is hidden, and its height, from which the
    // click point below is worked out, is dependable only once its page has been laid out.
    ShowTabOf(dialog, control);
    // On the box itself: a check box only takes clicks on its box and its caption.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
}

// An executable script in the folder that records it was started into `started`.
QString RecorderScript(const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    // The shell's ":" does nothing, and the redirection alone creates the file. The script thus
    // needs no other program and still works when PATH holds nothing but its own folder. The
    // quotes keep a folder name with spaces in one piece.
    script.write(QStringLiteral("#!/bin/sh\n: > '%1/started'\n").arg(folder).toUtf8());
    // Closing writes out the buffered text, so the whole script is on disk before anything tries
    // to run it.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// Qt Test runs each private slot as a test, except init, and takes the rows of a test from the
// slot of the same name ending in _data. Controls are looked up by object name, so renaming one in
// a dialog breaks the tests here. As the Q_OBJECT class lives in a .cpp, the .moc has to be
// included at the end.
class DialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and again before every data row, so no choice stored by one reaches
    // the next. The checks for first-use values rely on this.
    void init() { test::ClearSettings(); }

    void optionsOnFirstUse()
    {
        frmOptions options;
        options.show();
        QCOMPARE(options.windowTitle(), QStringLiteral("Options"));
        auto* tabs = Child<QTabWidget>(&options, "sstOptions");
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(3), QStringLiteral("&Directory Display"));
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(!Child<QCheckBox>(&options, "chkAppMax")->isChecked());
        QVERIFY(!Child<QCheckBox>(&options, "chkChildMax")->isChecked());
        QVERIFY(!Child<QCheckBox>(&options, "chkCompareShowFullPath")->isChecked());
        QVERIFY(Child<QCheckBox>(&options, "chkCompareSaveFolders")->isChecked());
        QVERIFY(Child<QCheckBox>(&options, "chkReplaceSaveForm")->isChecked());
        QVERIFY(Child<QCheckBox>(&options, "chkDirDisplaySave")->isChecked());
        QVERIFY(Child<QRadioButton>(&options, "optDirDisplayXmlType_0")->isChecked());
        // No separator stored: Tab, what the output then uses.
        QVERIFY(Child<QRadioButton>(&options, "optDirDisplayTextDelim_0")->isChecked());
        // The tag holds the same text that tabDelimiterIsStoredAsCharacterCode later finds in the
        // settings: "CHR-" and the decimal character code, 9 for Tab.
        QCOMPARE(Child<QRadioButton>(&options, "optDirDisplayTextDelim_0")->property("tag"),
            QVariant(QStringLiteral("CHR-9")));
        auto* other = Child<QLineEdit>(&options, "txtDirDisplayTextDelim");
        QVERIFY(!other->isEnabled());
        QVERIFY(other->text().isEmpty());
        QVERIFY(Child<QPushButton>(&options, "cmdOK")->isDefault());
    }

    void okWithAnEmptyOtherDelimiterAsksAndStoresNothing()
    {
        // Has to exist before OK is clicked, so that the dialog's question is recorded in `asked`
        // and can be examined below.
        test::ScopedScriptedMessages messages;
        frmOptions options;
        options.show();
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        Click<QRadioButton>(&options, "optDirDisplayTextDelim_1");
        QTest::mouseClick(Child<QPushButton>(&options, "cmdOK"), Qt::LeftButton);
        QCOMPARE(messages->asked.size(), size_t(1));
        QCOMPARE(messages->asked[0].text,
            QStringLiteral("Please specify the 'other' text delimiter you wish to use."));
        QCOMPARE(messages->asked[0].title, QStringLiteral("Options"));
        QCOMPARE(messages->asked[0].icon, MsgIcon::Exclamation);
        QCOMPARE(Child<QTabWidget>(&options, "sstOptions")->currentIndex(), 3);
        // focusWidget() names the child that would have the focus within this window, so the check
        // doesn't depend on the window being the active one.
        QCOMPARE(options.focusWidget(), Child<QLineEdit>(&options, "txtDirDisplayTextDelim"));
        QVERIFY(options.isVisible());
        // A dialog's result is Rejected from the start, so together with the visibility check this
        // shows that OK neither closed nor accepted it.
        QCOMPARE(options.result(), int(QDialog::Rejected));
        // init left the settings empty, so a single key written before the delimiter was refused
        // would show up here.
        QVERIFY(SettingsBytes().isEmpty());
    }

    void tabDelimiterIsStoredAsCharacterCode()
    {
        {
            frmOptions options;
            options.show();
            QVERIFY(QTest::qWaitForWindowExposed(&options));
            auto* other = Child<QLineEdit>(&options, "txtDirDisplayTextDelim");
            ShowTabOf(&options, other);
            // With nothing stored, Tab is chosen and this field is disabled. The typed "|" must
            // therefore leave no trace: the field is found empty below and "CHR-9" is stored.
            QTest::keyClicks(other, QStringLiteral("|"));
            Click<QCheckBox>(&options, "chkAppMax");
            Click<QRadioButton>(&options, "optDirDisplayXmlType_1");
            Click<QRadioButton>(&options, "optDirDisplayTextDelim_0");
            QVERIFY(!other->isEnabled());
            QVERIFY(other->text().isEmpty());
            QTest::mouseClick(Child<QPushButton>(&options, "cmdOK"), Qt::LeftButton);
            QCOMPARE(options.result(), int(QDialog::Accepted));
        }
        QCOMPARE(Stored("DirectoryDisplay", "TextDelimiter"), QStringLiteral("CHR-9"));
        QCOMPARE(Stored("DirectoryDisplay", "XmlType"), QStringLiteral("1"));
        QCOMPARE(Stored("General", "AppMaximized"), QStringLiteral("1"));
        // This box was never clicked. OK writes the untouched options too, as "0" or "1", and
        // doesn't leave their keys out.
        QCOMPARE(Stored("General", "ChildMaximized"), QStringLiteral("0"));
        QCOMPARE(Stored("Compare", "ShowFullPath"), QStringLiteral("0"));
        QCOMPARE(Stored("Compare", "SaveFolders"), QStringLiteral("1"));
        QCOMPARE(Stored("Replace", "SaveFormValues"), QStringLiteral("1"));
        QCOMPARE(Stored("DirectoryDisplay", "SaveFormValues"), QStringLiteral("1"));

        // Never shown: the stored choices must already be in the controls once the constructor is
        // done.
        frmOptions reopened;
        QVERIFY(Child<QRadioButton>(&reopened, "optDirDisplayTextDelim_0")->isChecked());
        QVERIFY(!Child<QLineEdit>(&reopened, "txtDirDisplayTextDelim")->isEnabled());
        QVERIFY(Child<QRadioButton>(&reopened, "optDirDisplayXmlType_1")->isChecked());
        QVERIFY(Child<QCheckBox>(&reopened, "chkAppMax")->isChecked());
    }

    void otherDelimiterRoundTrips_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("semicolon") << ";";
        QTest::newRow("code") << "CHR-44"; // kept as typed; the output reads it as a comma
    }

    void otherDelimiterRoundTrips()
    {
        QFETCH(QString, typed);
        {
            frmOptions options;
            options.show();
            QVERIFY(QTest::qWaitForWindowExposed(&options));
            auto* other = Child<QLineEdit>(&options, "txtDirDisplayTextDelim");
            ShowTabOf(&options, other);
            // Choosing this button is what enables the field, so it has to come before the typing.
            Click<QRadioButton>(&options, "optDirDisplayTextDelim_1");
            QTest::keyClicks(other, typed);
            QTest::mouseClick(Child<QPushButton>(&options, "cmdOK"), Qt::LeftButton);
        }
        // The text is stored exactly as typed: "CHR-44" stays those six characters and isn't
        // turned into a comma.
        QCOMPARE(Stored("DirectoryDisplay", "TextDelimiter"), typed);
        frmOptions reopened;
        QVERIFY(Child<QRadioButton>(&reopened, "optDirDisplayTextDelim_1")->isChecked());
        QCOMPARE(Child<QLineEdit>(&reopened, "txtDirDisplayTextDelim")->text(), typed);
    }

    // The history's space and age: shown as stored (2048 MB and 30 days on first use), typed
    // and stored on OK, and the history keeps to them from its next run on.
    void historySpaceAndAgeRoundTrip()
    {
        {
            frmOptions options;
            options.show();
            QVERIFY(QTest::qWaitForWindowExposed(&options));
            auto* space = Child<QSpinBox>(&options, "spnHistorySpace");
            auto* days = Child<QSpinBox>(&options, "spnHistoryDays");
            QCOMPARE(space->value(), 2048);
            QCOMPARE(days->value(), 30);
            QCOMPARE(space->accessibleName(), QStringLiteral("History space"));
            space->setFocus();
            // The typed digits have to replace the 2048 already there; without the selection they
            // would be added to it.
            space->selectAll();
            QTest::keyClicks(space, QStringLiteral("100"));
            days->setValue(7);
            QTest::mouseClick(Child<QPushButton>(&options, "cmdOK"), Qt::LeftButton);
        }
        QCOMPARE(Stored("History", "SpaceMB"), QStringLiteral("100"));
        QCOMPARE(Stored("History", "Days"), QStringLiteral("7"));
        // Shifting by 20 turns megabytes into bytes: 100 becomes 104,857,600. The 64-bit type
        // matters, as the first-use 2048 MB is 2,147,483,648 bytes, one more than a 32-bit int can
        // hold.
        QCOMPARE(History::Mine().Limits().spaceBytes, int64_t {100} << 20);
        QCOMPARE(History::Mine().Limits().days, 7);
    }

    // An unknown value isn't treated like a missing one: with nothing stored the first choice is
    // on, but with "7" neither is.
    void unknownXmlTypeLeavesBothChoicesOff()
    {
        WriteSetting(
            QStringLiteral("DirectoryDisplay"), QStringLiteral("XmlType"), QStringLiteral("7"));
        frmOptions options;
        QVERIFY(!Child<QRadioButton>(&options, "optDirDisplayXmlType_0")->isChecked());
        QVERIFY(!Child<QRadioButton>(&options, "optDirDisplayXmlType_1")->isChecked());
    }

    void cancelAndEscapeStoreNothing()
    {
        // A stored ";" makes the later click on Tab a real change and gives the byte comparison
        // something to compare.
        WriteSetting(QStringLiteral("DirectoryDisplay"), QStringLiteral("TextDelimiter"),
            QStringLiteral(";"));
        const QByteArray before = SettingsBytes();
        // Each way of leaving gets a new dialog, and both start from the same settings because the
        // first must not have changed them.
        for (const bool escape : {false, true}) {
            frmOptions options;
            options.show();
            QVERIFY(QTest::qWaitForWindowExposed(&options));
            for (const char* name : {"chkAppMax", "chkChildMax", "chkCompareSaveFolders",
                     "chkCompareShowFullPath", "chkReplaceSaveForm", "chkDirDisplaySave"})
                Click<QCheckBox>(&options, name);
            Click<QRadioButton>(&options, "optDirDisplayTextDelim_0");
            // Shows that the clicks arrived. Had they missed, the settings would stay the same
            // whatever Cancel did. This box is on by default, so one click turns it off.
            QVERIFY(!Child<QCheckBox>(&options, "chkCompareSaveFolders")->isChecked());
            QVERIFY(Child<QRadioButton>(&options, "optDirDisplayTextDelim_0")->isChecked());
            if (escape)
                QTest::keyClick(&options, Qt::Key_Escape);
            else
                QTest::mouseClick(Child<QPushButton>(&options, "cmdCancel"), Qt::LeftButton);
            QVERIFY(!options.isVisible());
            QCOMPARE(options.result(), int(QDialog::Rejected));
            QCOMPARE(SettingsBytes(), before);
        }
    }

    void aboutBoxTexts()
    {
        QWidget owner;
        owner.setWindowIcon(QIcon(QStringLiteral(":/shell/parvane.svg")));
        frmAbout about(&owner);
        QCOMPARE(about.windowTitle(), QStringLiteral("About Parvane"));
        auto* title = Child<QLabel>(&about, "lblTitle");
        QCOMPARE(title->text(), QStringLiteral("Parvane"));
        QVERIFY(title->font().bold());
        // The size has a fraction, which the whole-number pointSize() would lose.
        QCOMPARE(title->font().pointSizeF(), 13.5);
        QCOMPARE(
            Child<QLabel>(&about, "lblVersion")->text(), QStringLiteral("Version 1.0  Build 26"));
        QCOMPARE(Child<QLabel>(&about, "lblDescription")->text(),
            QStringLiteral("A collection of tools for Linux software developers and "
                           "general users.  Includes directory/folder comparison, print "
                           "folder contents, find and replace, font display and sampler, "
                           "and image renamer."));
        QCOMPARE(Child<QLabel>(&about, "lblCopyright")->text(),
            QStringLiteral("Copyright \u00A9 2026 the Parvane developers"));
        QVERIFY(!Child<QLabel>(&about, "imgOrvell")->pixmap().isNull());
        // QIcon has no equality operator. Copies of one icon share a cache key, so equal keys show
        // that the box has its owner's icon.
        QCOMPARE(about.windowIcon().cacheKey(), owner.windowIcon().cacheKey());
        auto* ok = Child<QPushButton>(&about, "cmdOK");
        QVERIFY(ok->isDefault());
        QCOMPARE(
            Child<QPushButton>(&about, "cmdSysInfo")->text(), QStringLiteral("&System Info..."));

        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
    }

    void systemInformationStartsTheConfiguredOrAKnownProgram()
    {
        test::ScopedScriptedMessages messages;
        QTemporaryDir folder;
        const QByteArray path = qgetenv("PATH");

        // The setting comes first.
        WriteSetting(QStringLiteral("General"), QStringLiteral("SysInfoPath"),
            RecorderScript(folder.path(), QStringLiteral("my-sysinfo")));
        frmAbout about;
        QTest::mouseClick(Child<QPushButton>(&about, "cmdSysInfo"), Qt::LeftButton);
        // The program runs as a separate process and may create its file after the click has
        // returned, so the check is repeated until it holds or times out.
        QTRY_VERIFY(QFile::exists(folder.path() + QStringLiteral("/started")));
        // Otherwise the file from the first start would satisfy the second check.
        QFile::remove(folder.path() + QStringLiteral("/started"));

        // Without it, a known program on PATH.
        RemoveSetting(QStringLiteral("General"), QStringLiteral("SysInfoPath"));
        RecorderScript(folder.path(), QStringLiteral("hardinfo"));
        // PATH is replaced, not extended, so a system information program installed on the machine
        // can't be started in place of the script.
        qputenv("PATH", folder.path().toUtf8());
        QTest::mouseClick(Child<QPushButton>(&about, "cmdSysInfo"), Qt::LeftButton);
        // Restored straight after the click, before the wait, so the program has to be looked up
        // while the click is being handled.
        qputenv("PATH", path);
        QTRY_VERIFY(QFile::exists(folder.path() + QStringLiteral("/started")));
        QVERIFY(messages->asked.empty());
    }

    void systemInformationUnavailable_data()
    {
        QTest::addColumn<QString>("setting");
        // The empty string stands for no setting at all: the test then skips the write and the key
        // stays absent.
        QTest::newRow("nothing on PATH") << QString();
        QTest::newRow("configured program missing") << "/nonexistent/sysinfo";
    }

    void systemInformationUnavailable()
    {
        QFETCH(QString, setting);
        test::ScopedScriptedMessages messages;
        QTemporaryDir emptyPath;
        const QByteArray path = qgetenv("PATH");
        // Applies to both rows, so a missing configured program can't be made up for by a known
        // one on PATH.
        qputenv("PATH", emptyPath.path().toUtf8());
        if (!setting.isEmpty())
            WriteSetting(QStringLiteral("General"), QStringLiteral("SysInfoPath"), setting);
        frmAbout about;
        QTest::mouseClick(Child<QPushButton>(&about, "cmdSysInfo"), Qt::LeftButton);
        // Comes before the checks because a failing QCOMPARE returns from the test at once, which
        // would leave the later tests with the empty PATH.
        qputenv("PATH", path);
        QCOMPARE(messages->asked.size(), size_t(1));
        QCOMPARE(messages->asked[0].text,
            QStringLiteral("System Information Is Unavailable At This Time"));
        QCOMPARE(messages->asked[0].title, QStringLiteral("Parvane"));
        QCOMPARE(messages->asked[0].icon, MsgIcon::None);
        QCOMPARE(messages->asked[0].buttons, MsgButtons::Ok);
    }
};

PARVANE_WINDOW_TEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
