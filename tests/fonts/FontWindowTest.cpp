// The font sample window: the Sample checks, the page shown and printed, each sample in its
// face, wrapped at words, with a note of what the face lacks, the page following the controls,
// the presets, the filter and the check buttons and heading, the faces marked that lack the
// text's characters, a page that cannot be written, one shared window in the frame and closing
// in the middle of the load.

#include "FaultyFileSystem.h"
#include "FindChild.h"
#include "FontFixture.h"
#include "OpenedFiles.h"
#include "ScriptedMessages.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "common/FormStuff.h"
#include "common/Settings.h"
#include "common/Shell.h"
#include "controls/BackgroundRun.h"
#include "controls/ToolRegistry.h"
#include "fonts/FontList.h"
#include "fonts/FontTools.h"
#include "fonts/SampleView.h"
#include "fonts/frmFontDisplay.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <condition_variable>
#include <filesystem>
#include <mutex>

using namespace parvane;
using test::ScopedScriptedMessages;

namespace {

const QString kNoText = QStringLiteral("Please specify the text sample to display");
const QString kBadSize = QStringLiteral("Please specify a valid numeric font size");
const QString kNoFonts = QStringLiteral("Please select one or more fonts to include in the sample");

std::string PagePath()
{
    return GetTempFolder() + "font_sample.htm";
}

// Four faces, in list order: DejaVu Math TeX Gyre (no Cyrillic), DejaVu Sans, DejaVu Sans Bold
// (a name that is no family), DejaVu Sans Mono.
const test::FontFixture& Faces()
{
    static const test::FontFixture fixture(
        {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuMathTeXGyre.ttf"});
    return fixture;
}

frmFontDisplay::FontLoader FixtureFonts()
{
    return [config = Faces().ConfigFile()] { return LoadFontList(config); };
}

// A font sample window over the four faces, shown and loaded, driven through its controls.
class Window {
public:
    explicit Window(frmFontDisplay::FontLoader load = FixtureFonts())
        : form(new frmFontDisplay(nullptr, std::move(load)))
    {
        form->show();
        QApplication::setActiveWindow(form);
    }
    ~Window() { delete form.data(); }

    bool Loaded() const
    {
        return QTest::qWaitFor([this] { return !form->IsLoading(); }, 10000);
    }

    template<typename T> T* Find(const char* name) const { return test::Child<T>(form, name); }
    QTreeView* List() const { return Find<QTreeView>("lvwFonts"); }
    QAbstractItemModel* Fonts() const { return List()->model(); }
    SampleView* View() const { return Find<SampleView>("webSample"); }
    // The rows of the page shown: "name: text".
    QStringList Shown() const
    {
        QStringList rows;
        for (int row = 0; row < View()->model()->rowCount(); ++row)
            rows << View()->model()->index(row, 0).data().toString();
        return rows;
    }

    void TypeText(const QString& text) const
    {
        auto* box = Find<QPlainTextEdit>("txtText");
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(box, Qt::Key_Return);
            for (const QChar c : lines[i]) // keyClicks takes Latin-1 only
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void TypeSize(const QString& text) const
    {
        auto* box = Find<QLineEdit>("txtFontSize");
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    void Click(const char* button) const
    {
        QTest::mouseClick(Find<QAbstractButton>(button), Qt::LeftButton);
    }
    // Sample, and wait for the page when the checks let it start.
    void Sample() const
    {
        Click("cmdSample");
        QTRY_VERIFY_WITH_TIMEOUT(!form->IsSampling(), 10000);
    }
    // Toggles a font's check box from the keyboard, as a user would.
    void ToggleFont(int row) const
    {
        List()->setCurrentIndex(Fonts()->index(row, 0));
        QTest::keyClick(List(), Qt::Key_Space);
    }
    QString Tooltip(int row) const
    {
        return Fonts()->index(row, 0).data(Qt::ToolTipRole).toString();
    }
    int Checked() const { return CountCheckedItems(List()); }

    QPointer<frmFontDisplay> form;
};

// Holds the font list's loading until the test lets it go.
struct HeldLoad {
    std::mutex mutex;
    std::condition_variable released;
    bool started = false;
    bool open = false;

    FontList Load()
    {
        std::unique_lock lock(mutex);
        started = true;
        released.wait(lock, [this] { return open; });
        return LoadFontList(Faces().ConfigFile());
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
    bool Started()
    {
        std::lock_guard lock(mutex);
        return started;
    }
};

} // namespace

class FontWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        test::ClearSettings();
        test::ForgetOpenedFiles();
        std::filesystem::remove(PagePath());
    }

    // The window opens with the designed values, the list loaded and every face checked, the
    // heading counting them, and a blank page.
    void opensWithTheDesignedValues()
    {
        Window window;
        QCOMPARE(window.form->windowTitle(), QStringLiteral("Font Sample"));
        QVERIFY(window.Loaded());
        QCOMPARE(window.Find<QPlainTextEdit>("txtText")->toPlainText(),
            QStringLiteral("ABCDEFG abcdefg 1234567890"));
        QCOMPARE(window.Find<QLineEdit>("txtFontSize")->text(), QStringLiteral("12"));
        for (const char* style : {"chkBold", "chkItalic", "chkUnderline", "chkStrikethru"})
            QVERIFY(!window.Find<QToolButton>(style)->isChecked());
        QCOMPARE(window.Find<QLabel>("hdgFonts")->text(), QStringLiteral("&Fonts - 4"));
        QCOMPARE(window.Fonts()->index(2, 0).data().toString(), QStringLiteral("DejaVu Sans Bold"));
        QCOMPARE(window.Checked(), 4);
        QCOMPARE(window.form->ShownAddress(), QStringLiteral("about:blank"));
        QVERIFY(window.Find<QPushButton>("cmdSample")->isEnabled());
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(
            window.Find<QToolButton>("cmdAll_0")->toolTip(), QStringLiteral("Check all fonts"));
        QCOMPARE(window.Find<QToolButton>("chkStrikethru")->accessibleName(),
            QStringLiteral("Strike-thru"));
    }

    // The checks run in order; the first failure shows its message (exclamation, the window's
    // caption as title), moves the focus where it says, and writes no page.
    void sampleChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("uncheckAll");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        QTest::newRow("no text, bad size as well") << ""
                                                   << "x" << true << kNoText << "txtText";
        QTest::newRow("empty size") << "ab"
                                    << "" << false << kBadSize << "txtFontSize";
        QTest::newRow("a word") << "ab"
                                << "abc" << false << kBadSize << "txtFontSize";
        QTest::newRow("a lone sign") << "ab"
                                     << "-" << false << kBadSize << "txtFontSize";
        QTest::newRow("no font checked") << "ab"
                                         << "12" << true << kNoFonts << "cmdSample";
    }
    void sampleChecks()
    {
        test::WindowFixture f;
        QFETCH(QString, text);
        QFETCH(QString, size);
        QFETCH(bool, uncheckAll);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        test::ScriptedMessages* messages = &f.Messages();
        Window window;
        QVERIFY(window.Loaded());
        window.TypeText(text);
        window.TypeSize(size);
        if (uncheckAll)
            window.Click("cmdAll_1");
        window.Sample();

        QCOMPARE(messages->asked.size(), size_t(1));
        QCOMPARE(messages->asked[0].text, message);
        QCOMPARE(messages->asked[0].title, QStringLiteral("Font Sample"));
        QCOMPARE(messages->asked[0].icon, MsgIcon::Exclamation);
        QCOMPARE(messages->asked[0].buttons, MsgButtons::Ok);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QVERIFY(!std::filesystem::exists(PagePath()));
        QCOMPARE(window.form->ShownAddress(), QStringLiteral("about:blank"));
    }

    // The size box takes three characters; fractions and zero go into the page as typed.
    void sizeBoxTakesThreeCharacters()
    {
        Window window;
        window.TypeSize(QStringLiteral("10.5"));
        QCOMPARE(window.Find<QLineEdit>("txtFontSize")->text(), QStringLiteral("10."));
    }

    // Sample writes the page of the checked faces in list order, with the styles and the text
    // escaped, and shows it; Print hands the shell what is shown: the blank page before.
    void sampleShowsAndPrintsThePage()
    {
        test::WindowFixture f;
        test::ScriptedMessages* messages = &f.Messages();
        Window window;
        QVERIFY(window.Loaded());
        window.form->PrintData();
        QCOMPARE(test::OpenedFiles(), QStringList {"about:blank"});

        window.TypeText(QStringLiteral("a<b  c\nd"));
        window.TypeSize(QStringLiteral("14"));
        window.Click("chkBold");
        window.Click("chkUnderline");
        window.Click("chkStrikethru");
        window.ToggleFont(0);
        window.ToggleFont(2);
        QCOMPARE(window.Checked(), 2);
        window.Sample();

        QVERIFY(messages->asked.empty());
        const QString path = QString::fromStdString(PagePath());
        QCOMPARE(window.form->ShownAddress(), path);
        const QString page = QString::fromStdString(test::ReadWholeFile(PagePath()));
        const QString sample = QStringLiteral(
            ";font-size:14pt;font-weight:bold;text-decoration: underline;"
            "text-decoration: line-through;\">a&lt;b&nbsp;&nbsp;c<br>d</span></p>");
        QCOMPARE(page,
            QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Font Sample</title></head>"
                           "<body>")
                + QStringLiteral("<p><span style=\"font-family:Arial;font-size:10pt\">DejaVu "
                                 "Sans</span><br><span style=\"font-family:DejaVu Sans")
                + sample
                + QStringLiteral("<p><span style=\"font-family:Arial;font-size:10pt\">DejaVu "
                                 "Sans Mono</span><br><span style=\"font-family:DejaVu Sans Mono")
                + sample + QStringLiteral("</body></html>"));
        const QString text = QStringLiteral("a<b  c\u2028d");
        QCOMPARE(
            window.Shown(), (QStringList {"DejaVu Sans: " + text, "DejaVu Sans Mono: " + text}));
        QCOMPARE(window.View()->Content().points, 14.0);
        QVERIFY(window.View()->SampleFont(0).bold());
        // The page declares underline, then line-through: as in a browser, the second wins.
        QVERIFY(window.View()->SampleFont(0).strikeOut());
        QVERIFY(!window.View()->SampleFont(0).underline());

        // A second Sample writes the page anew and shows the new one.
        window.TypeText(QStringLiteral("xyz"));
        window.Sample();
        QCOMPARE(window.Shown(), (QStringList {"DejaVu Sans: xyz", "DejaVu Sans Mono: xyz"}));
        window.form->PrintData();
        QCOMPARE(test::OpenedFiles(), (QStringList {"about:blank", path}));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The window shows each sample in the face its name stands for (a name such as "DejaVu
    // Sans Bold" is no family), keeping what the page sets itself; the captions stay Arial.
    void sampleShownInItsFace()
    {
        Window window;
        QVERIFY(window.Loaded());
        window.Click("chkItalic");
        window.Sample();
        QTRY_VERIFY(!window.form->IsSampling());

        QStringList shown;
        for (int row = 0; row < 4; ++row) {
            const QFont font = window.View()->SampleFont(row);
            shown << QStringLiteral("%1 %2%3")
                         .arg(font.families().join('|'))
                         .arg(font.weight())
                         .arg(font.italic() ? " italic" : "");
        }
        QCOMPARE(shown,
            (QStringList {"DejaVu Math TeX Gyre 400 italic", "DejaVu Sans 400 italic",
                "DejaVu Sans 700 italic", "DejaVu Sans Mono 400 italic"}));
        // The captions' Arial is drawn in what fontconfig gives for it, found beforehand.
        QVERIFY2(window.View()->Content().captionFamily.startsWith(QStringLiteral("DejaVu")),
            qPrintable(window.View()->Content().captionFamily));
    }

    // The view breaks a sample only between words, and notes below a face's sample the
    // characters it lacks (the page file keeps its no-break spaces).
    void samplesWrapAtWordsAndNoteWhatAFaceLacks()
    {
        Window window;
        QVERIFY(window.Loaded());
        const QString text
            = QStringLiteral("The quick brown fox jumps over the lazy dog \u0416\u0436");
        window.TypeText(text);
        window.TypeSize(QStringLiteral("48"));
        window.Sample();
        QTRY_VERIFY(window.View()->InViewDrawn());

        const QStringList lines = window.View()->SampleLines(1);
        QVERIFY2(lines.size() > 2, qPrintable(lines.join('|')));
        QCOMPARE(lines.join(QString()), text);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(lines[i].endsWith(QLatin1Char(' ')), qPrintable(lines.join('|')));
        QVERIFY(test::ReadWholeFile(PagePath()).find("The&nbsp;quick") != std::string::npos);

        const QAbstractItemModel* page = window.View()->model();
        QCOMPARE(page->index(0, 0).data(Qt::ToolTipRole).toString(),
            QStringLiteral("Lacks 2 characters: \u0416 \u0436"));
        QVERIFY(!page->index(1, 0).data(Qt::ToolTipRole).isValid());
    }

    // Once a page is shown it follows the text, size and styles a moment after they change,
    // writing the page again; what Sample would refuse leaves it as it is, without a word.
    // Before the first Sample nothing is shown or written.
    void thePageFollowsTheControls()
    {
        ScopedScriptedMessages messages;
        Window window;
        QVERIFY(window.Loaded());
        window.TypeSize(QStringLiteral("20"));
        QVERIFY(!window.form->IsPreviewPending()); // so nothing will follow
        QCOMPARE(window.form->ShownAddress(), QStringLiteral("about:blank"));
        QVERIFY(!std::filesystem::exists(PagePath()));

        window.Sample();
        QCOMPARE(window.View()->Content().points, 20.0);
        window.Click("chkBold");
        QVERIFY(window.form->IsPreviewPending());
        QTRY_VERIFY(window.View()->Content().style.bold);
        QTRY_VERIFY(!window.form->IsSampling());
        QVERIFY(test::ReadWholeFile(PagePath()).find("font-weight:bold;") != std::string::npos);

        window.TypeText(QStringLiteral("Qz"));
        QTRY_COMPARE(window.View()->Content().text, QStringLiteral("Qz"));
        QVERIFY(!QGuiApplication::overrideCursor());

        window.TypeSize(QStringLiteral("abc"));
        QVERIFY(window.form->IsPreviewPending());
        QTRY_VERIFY(!window.form->IsPreviewPending());
        QVERIFY(!window.form->IsSampling());
        QCOMPARE(window.View()->Content().points, 20.0);
        QVERIFY(messages->asked.empty());

        // Closing while the page is about to follow a change is safe.
        window.TypeSize(QStringLiteral("9"));
        delete window.form.data();
        QTest::qWait(frmFontDisplay::kPreviewPauseMilliseconds + 100);
    }

    // The filter narrows the list to the names holding its text, whatever the case; the ticks
    // of the fonts it hides are kept, and Check all and Uncheck all act on the fonts shown.
    void filterNarrowsTheListKeepingTicks()
    {
        Window window;
        QVERIFY(window.Loaded());
        window.ToggleFont(1); // DejaVu Sans off
        auto* filter = window.Find<QLineEdit>("txtFilter");
        filter->setFocus();
        QTest::keyClicks(filter, QStringLiteral("sANs"));
        QCOMPARE(window.Fonts()->rowCount(), 3);
        QTest::keyClicks(filter, QStringLiteral(" m"));
        QCOMPARE(window.Fonts()->rowCount(), 1);
        QCOMPARE(window.Fonts()->index(0, 0).data().toString(), QStringLiteral("DejaVu Sans Mono"));
        window.Click("cmdAll_1");

        filter->clear();
        QCOMPARE(window.Fonts()->rowCount(), 4);
        QCOMPARE(window.Checked(), 2);
        QCOMPARE(window.Find<QLabel>("hdgFonts")->text(), QStringLiteral("&Fonts - 4"));
        window.Sample();
        QCOMPARE(window.Shown(),
            (QStringList {"DejaVu Math TeX Gyre: ABCDEFG abcdefg 1234567890",
                "DejaVu Sans Bold: ABCDEFG abcdefg 1234567890"}));
    }

    // A preset replaces the whole text and leaves the size and styles alone.
    void presets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");

        QTest::newRow("QBF") << "QBF" << 43 << "The quick"
                             << "lazy dog";
        QTest::newRow("ASC127") << "ASC127" << 96 << " !\"#" << QStringLiteral("}~\x7f");
        // 128 is the euro sign, 255 ÿ as Windows-1252 has them.
        QTest::newRow("ASC255") << "ASC255" << 224 << " !\"#" << QStringLiteral("\u00fe\u00ff");
    }
    void presets()
    {
        QFETCH(QString, key);
        QFETCH(int, length);
        QFETCH(QString, start);
        QFETCH(QString, end);

        Window window;
        window.TypeSize(QStringLiteral("9"));
        window.Click("chkItalic");
        auto* entry = window.Find<QAction>(qPrintable(key));
        QVERIFY(window.Find<QToolButton>("Presets")->menu()->actions().contains(entry));
        entry->trigger();
        const QString text = window.Find<QPlainTextEdit>("txtText")->toPlainText();
        QCOMPARE(text.size(), length);
        QVERIFY(text.startsWith(start));
        QVERIFY(text.endsWith(end));
        if (key == QLatin1String("ASC255"))
            QCOMPARE(text[96], QChar(0x20AC));
        QCOMPARE(window.Find<QLineEdit>("txtFontSize")->text(), QStringLiteral("9"));
        QVERIFY(window.Find<QToolButton>("chkItalic")->isChecked());
    }

    // Check all and Uncheck all act on every face; the heading keeps counting them all.
    void checkAllAndUncheckAll()
    {
        Window window;
        QVERIFY(window.Loaded());
        window.Click("cmdAll_0");
        window.Click("cmdAll_1");
        QCOMPARE(window.Checked(), 0);
        window.ToggleFont(2);
        QCOMPARE(window.Checked(), 1);
        window.Click("cmdAll_0");
        QCOMPARE(window.Checked(), 4);
        QCOMPARE(window.Find<QLabel>("hdgFonts")->text(), QStringLiteral("&Fonts - 4"));
    }

    // A face that lacks characters of the text is marked with a tooltip saying how many, and
    // the marks follow the text as it changes.
    void lackingFacesAreMarked()
    {
        Window window;
        QVERIFY(window.Loaded());
        QTRY_VERIFY(!window.form->IsMarking());
        for (int row = 0; row < 4; ++row)
            QCOMPARE(window.Tooltip(row), QString());

        window.TypeText(QStringLiteral("x\u0416\u0436")); // Жж: no Cyrillic in the math face
        QTRY_COMPARE(window.Tooltip(0), QStringLiteral("Lacks 2 of the sample's characters"));
        QTRY_VERIFY(!window.form->IsMarking());
        QCOMPARE(window.Tooltip(1), QString());
        QCOMPARE(window.Fonts()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(),
            window.Tooltip(0));
        QVERIFY(window.Fonts()->index(0, 0).data(Qt::ForegroundRole).isValid());

        window.Find<QAction>("QBF")->trigger();
        QTRY_COMPARE(window.Tooltip(0), QString());
        QVERIFY(!window.Fonts()->index(0, 0).data(Qt::ForegroundRole).isValid());
    }

    // A page that cannot be written is said so; the window stays as it was and usable.
    void pageNotWritten()
    {
        test::WindowFixture f;
        test::ScriptedMessages* messages = &f.Messages();
        Window window;
        QVERIFY(window.Loaded());
        {
            test::ScopedFaultyFileSystem fs;
            fs->Fail(test::FsOp::WriteFile, PagePath(), EACCES);
            window.Sample();
        }
        QCOMPARE(messages->asked.size(), size_t(1));
        QCOMPARE(messages->asked[0].title, QStringLiteral("Font Sample"));
        QCOMPARE(messages->asked[0].icon, MsgIcon::Exclamation);
        QVERIFY2(messages->asked[0].text.startsWith(
                     QStringLiteral("The sample page could not be written: "))
                && messages->asked[0].text.contains(QStringLiteral("Permission denied")),
            qPrintable(messages->asked[0].text));
        QCOMPARE(window.form->ShownAddress(), QStringLiteral("about:blank"));
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(window.Find<QPushButton>("cmdSample")->isEnabled());

        window.Sample();
        QCOMPARE(window.form->ShownAddress(), QString::fromStdString(PagePath()));
    }

    // Tab walks the fields top to bottom, the list, its buttons, Sample, Close and the page;
    // every control without a caption is named for screen readers.
    void tabOrderAndNames()
    {
        Window window;
        QVERIFY(window.Loaded());
        QVERIFY(QTest::qWaitForWindowActive(window.form));
        window.Find<QPlainTextEdit>("txtText")->setFocus();
        QStringList visited;
        for (int step = 0; step < 14; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited,
            (QStringList {"Presets", "txtFontSize", "chkBold", "chkItalic", "chkUnderline",
                "chkStrikethru", "txtFilter", "lvwFonts", "cmdAll_0", "cmdAll_1", "cmdSample",
                "cmdClose", "webSample", "txtText"}));
        QStringList names;
        for (const char* control : {"txtText", "txtFontSize", "txtFilter", "lvwFonts", "chkItalic",
                 "cmdAll_1", "webSample"})
            names << window.Find<QWidget>(control)->accessibleName();
        QCOMPARE(names,
            (QStringList {"Text to sample", "Size (points)", "Filter fonts", "Fonts - 4", "Italics",
                "Uncheck all fonts", "Sample page"}));
    }

    // In the frame: one shared window however often it is asked for, opened maximized when
    // ChildMaximized is 1, and Print there hands the page shown to the shell.
    void oneSharedWindowInTheFrame()
    {
        test::WindowFixture f;
        WriteSetting("General", "ChildMaximized", "1");
        frmMain& frame = f.Frame(RegisterFontTools);
        auto* item = frame.findChild<QAction*>(QStringLiteral("mnuTools_FontDisplay"));
        QVERIFY(item->isEnabled());
        item->trigger();
        frame.tlbMain_ButtonClick(QStringLiteral("FontDisplay"));
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* sub = frame.mdiArea()->currentSubWindow();
        auto* form = qobject_cast<frmFontDisplay*>(sub->widget());
        QVERIFY(form);
        QVERIFY(sub->isMaximized());
        QTRY_VERIFY_WITH_TIMEOUT(!form->IsLoading(), 20000);
        QVERIFY(form->findChild<QLabel*>(QStringLiteral("hdgFonts"))
                    ->text()
                    .startsWith(QStringLiteral("&Fonts - ")));

        auto* print = frame.findChild<QAction*>(QStringLiteral("mnuFile_Print"));
        QVERIFY(print->isEnabled());
        print->trigger();
        QCOMPARE(test::OpenedFiles(), QStringList {"about:blank"});
        ClearToolRegistry();
    }

    // Closing the window while the list loads closes it at once; the load ends on its own
    // and nothing of the window is touched afterwards.
    void closedWhileLoading()
    {
        auto held = std::make_shared<HeldLoad>();
        test::WindowFixture f;
        QPointer<frmFontDisplay> form
            = f.OpenInArea<frmFontDisplay>(nullptr, [held] { return held->Load(); });
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        QTRY_VERIFY(held->Started());
        QVERIFY(form->IsLoading());
        QVERIFY(!test::Child<QPushButton>(form, "cmdSample")->isEnabled());
        QVERIFY(QGuiApplication::overrideCursor());

        sub->close();
        QTRY_VERIFY(!sub);
        QVERIFY(!form);
        QVERIFY(!QGuiApplication::overrideCursor());
        held->Release();
        ToolWorkers().waitForDone();
        QCoreApplication::processEvents();
    }
};

PARVANE_WINDOW_TEST_MAIN(FontWindowTest)
#include "FontWindowTest.moc"
