// Every tool window of the program in the frame, tried the same way: the keys they share.

#include "FindChild.h"
#include "ToolsUnderTest.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "controls/ToolRegistry.h"
#include "controls/ToolWindow.h"
#include "shell/frmMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace parvane;

namespace {

bool Usable(const QWidget* widget, const QWidget* window)
{
    return widget->isEnabled() && widget->isVisibleTo(window);
}

// The fields a user types into: their object names, including those on pages not shown yet.
QStringList TextFields(QWidget* window)
{
    QStringList names;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const auto* line = qobject_cast<QLineEdit*>(widget);
        const auto* plain = qobject_cast<QPlainTextEdit*>(widget);
        const auto* rich = qobject_cast<QTextEdit*>(widget);
        const bool editable = (line && !line->isReadOnly()) || (plain && !plain->isReadOnly())
            || (rich && !rich->isReadOnly());
        if (editable && widget->isEnabled() && !widget->objectName().isEmpty())
            names << widget->objectName();
    }
    return names;
}

QString TextOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->toPlainText();
    return qobject_cast<QTextEdit*>(field)->toPlainText();
}

void SetText(QWidget* field, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->setPlainText(text);
    else
        qobject_cast<QTextEdit*>(field)->setPlainText(text);
}

// Brings the page that holds the field to the front, as the user would before typing in it.
void Reveal(QWidget* field)
{
    for (QWidget* child = field; child; child = child->parentWidget())
        if (auto* pages = qobject_cast<QStackedWidget*>(child->parentWidget()))
            pages->setCurrentWidget(child);
}

// The access keys of the window as they stand: the letter, and the buttons and headings that
// carry it.
std::map<int, std::vector<QWidget*>> AccessKeys(QWidget* window)
{
    std::map<int, std::vector<QWidget*>> keys;
    const auto add = [&keys](const QString& caption, QWidget* control) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
        if (!mnemonic.isEmpty())
            keys[mnemonic[0].key()].push_back(control);
    };
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (Usable(button, window))
            add(button->text(), button);
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() && Usable(label, window) && Usable(label->buddy(), window))
            add(label->text(), label);
    return keys;
}

QString Describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

class ToolWindowsTest : public QObject {
    Q_OBJECT

    // The program's tool keys, in toolbar order.
    QStringList ToolKeys() const
    {
        QStringList keys;
        for (const ToolRegistration* tool : ToolsInToolbarOrder())
            keys << tool->key;
        return keys;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ClearToolRegistry();
        RegisterToolsUnderTest();
    }

    // An access key pressed while the cursor is in a text field acts once and never types its
    // letter into the field; the frame's menus do not open.
    void anAccessKeyNeverTypesItsLetter()
    {
        int tried = 0;
        for (const QString& key : ToolKeys()) {
            QStringList fields;
            std::vector<int> letters;
            {
                test::WindowFixture f;
                QWidget* window = f.OpenToolInFrame(key);
                fields = TextFields(window);
                for (const QString& field : fields) {
                    Reveal(test::Child<QWidget>(window, qPrintable(field)));
                    for (const auto& [letter, controls] : AccessKeys(window))
                        if (std::find(letters.begin(), letters.end(), letter) == letters.end())
                            letters.push_back(letter);
                }
            }
            for (const QString& fieldName : fields) {
                for (const int letter : letters) {
                    test::WindowFixture f;
                    QWidget* window = f.OpenToolInFrame(key);
                    QPointer<QWidget> field = test::Child<QWidget>(window, qPrintable(fieldName));
                    Reveal(field);
                    std::vector<QPointer<QWidget>> controls;
                    auto keys = AccessKeys(window);
                    for (QWidget* control : keys[letter])
                        controls.emplace_back(control);
                    if (controls.empty())
                        continue; // a key of another page
                    std::vector<std::unique_ptr<QSignalSpy>> clicks;
                    for (const QPointer<QWidget>& control : controls)
                        if (auto* button = qobject_cast<QAbstractButton*>(control.data()))
                            clicks.push_back(
                                std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
                    SetText(field, QStringLiteral("o"));
                    field->setFocus();
                    QTRY_COMPARE(QApplication::focusWidget(), field);
                    const QString what
                        = QStringLiteral("%1: Alt+%2 in %3").arg(key, QChar(letter), fieldName);

                    QTest::keyClick(field, Qt::Key(letter), Qt::AltModifier);
                    const auto acted = [&] {
                        int count = 0;
                        for (const auto& spy : clicks)
                            count += static_cast<int>(spy->count());
                        for (const QPointer<QWidget>& control : controls)
                            if (auto* label = qobject_cast<QLabel*>(control.data()))
                                count += QApplication::focusWidget() == label->buddy() ? 1 : 0;
                        return count;
                    };
                    QTRY_VERIFY2(acted() > 0, qPrintable(what));
                    QCoreApplication::processEvents();
                    QVERIFY2(acted() == 1, qPrintable(what));
                    if (field)
                        QVERIFY2(TextOf(field) == QStringLiteral("o"), qPrintable(what));
                    for (QMenu* menu : f.Frame().findChildren<QMenu*>())
                        QVERIFY2(!menu->isVisible(), qPrintable(what));
                    ++tried;
                }
            }
        }
        QVERIFY(tried > 20);
    }

    // Esc presses the cancel button in the windows whose design has one (find and replace and
    // the renamer: Close) and nothing in the others: the font sample keeps the text being typed.
    void escClosesOnlyTheWindowsWithACancelButton()
    {
        int closing = 0;
        for (const QString& key : ToolKeys()) {
            test::WindowFixture f;
            QPointer<QWidget> window = f.OpenToolInFrame(key);
            const auto* tool = qobject_cast<ToolWindow*>(window.data());
            QPushButton* cancel = tool ? tool->CancelButton() : nullptr;
            std::optional<QSignalSpy> pressed;
            if (cancel)
                pressed.emplace(cancel, &QAbstractButton::clicked);
            const QStringList fields = TextFields(window);
            QWidget* focus = window;
            for (const QString& name : fields) {
                QWidget* field = test::Child<QWidget>(window, qPrintable(name));
                if (field->isVisibleTo(window)) {
                    focus = field;
                    SetText(field, QStringLiteral("typed"));
                    break;
                }
            }
            focus->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            if (pressed) {
                QTRY_COMPARE(pressed->count(), 1);
                ++closing; // Close, in the program's windows
                QTRY_VERIFY2(window.isNull(), qPrintable(key));
                continue;
            }
            QVERIFY2(window && window->isVisible(), qPrintable(key));
            if (focus != window)
                QCOMPARE(TextOf(focus), QStringLiteral("typed"));
        }
        QVERIFY(closing >= 2);
    }

    // A window deleted while the focus is in one of its controls, with text typed there: the
    // control loses the focus only as the window's base class goes, and no slot of the window
    // may run then (the debug build's Qt and UBSan stop at one; here it would say something).
    void aWindowGoingAwayWithTheFocusInsideSaysNothing()
    {
        // The controls that take the focus by themselves, by their place among the window's
        // children (two folder selectors hold fields of one name).
        const auto focusable = [](QWidget* window) {
            std::vector<QWidget*> controls;
            for (QWidget* widget : window->findChildren<QWidget*>())
                if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
                    controls.push_back(widget);
            return controls;
        };
        int tried = 0;
        for (const QString& key : ToolKeys()) {
            size_t count = 0;
            {
                test::WindowFixture f;
                count = focusable(f.OpenToolInFrame(key)).size();
            }
            for (size_t at = 0; at < count; ++at) {
                test::WindowFixture f;
                QPointer<QWidget> window = f.OpenToolInFrame(key);
                QWidget* control = focusable(window).at(at);
                Reveal(control);
                if (!Usable(control, window))
                    continue;
                const QString what
                    = QStringLiteral("%1: %2 %3")
                          .arg(key, control->metaObject()->className(), control->objectName());
                control->setFocus();
                QTRY_COMPARE(QApplication::focusWidget(), control);
                if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control))
                    QTest::keyClicks(control, QStringLiteral("/x"));
                const QStringList before = f.Messages().Conversation();
                delete window.data();
                QCoreApplication::processEvents();
                QVERIFY2(f.Messages().Conversation() == before, qPrintable(what));
                ++tried;
            }
        }
        QVERIFY(tried > 20);
    }

    // At any scale factor (this test runs at 1, 1.5 and 2 on a 1920 by 1080 screen): the frame
    // lies inside the screen's free area; every tool window, the second of a kind too, opens
    // inside the workspace or, when its least size is larger, at its edge with the workspace
    // scrolling to the rest; no window is ever smaller than its controls need, tiled or not.
    void windowsFitTheScreen()
    {
        test::WindowFixture f;
        frmMain& frame = f.Frame();
        const QRect screen = frame.screen()->availableGeometry();
        QVERIFY2(screen.contains(frame.frameGeometry()),
            qPrintable(QStringLiteral("frame %1 on %2")
                           .arg(Describe(frame.frameGeometry()), Describe(screen))));
        QMdiArea* area = frame.mdiArea();
        for (const QString& key : ToolKeys()) {
            for (int copy = 0; copy < 2; ++copy) {
                QWidget* window = f.OpenToolInFrame(key);
                auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
                const QRect room = area->viewport()->rect();
                const QRect at = sub->geometry();
                const QString what = QStringLiteral("%1 #%2 at %3 in %4")
                                         .arg(key)
                                         .arg(copy + 1)
                                         .arg(Describe(at), Describe(room));
                QVERIFY2(window->width() >= window->minimumSizeHint().width()
                        && window->height() >= window->minimumSizeHint().height(),
                    qPrintable(what));
                for (const bool across : {true, false}) {
                    const int start = across ? at.left() : at.top();
                    const int length = across ? at.width() : at.height();
                    const int roomLength = across ? room.width() : room.height();
                    const int least = across ? sub->minimumWidth() : sub->minimumHeight();
                    if (length <= roomLength)
                        QVERIFY2(start >= 0 && start + length <= roomLength, qPrintable(what));
                    else
                        QVERIFY2(start == 0 && length == least, qPrintable(what));
                }
            }
        }
        for (const char* item : {"mnuWindow_TileV", "mnuWindow_TileH"}) {
            test::Child<QAction>(&frame, item)->trigger();
            for (QMdiSubWindow* sub : area->subWindowList()) {
                QWidget* window = sub->widget();
                QVERIFY2(window->width() >= window->minimumSizeHint().width()
                        && window->height() >= window->minimumSizeHint().height(),
                    qPrintable(QStringLiteral("%1 after %2")
                                   .arg(window->objectName(), QLatin1String(item))));
            }
        }
    }
};

PARVANE_WINDOW_TEST_MAIN(ToolWindowsTest)
#include "ToolWindowsTest.moc"
