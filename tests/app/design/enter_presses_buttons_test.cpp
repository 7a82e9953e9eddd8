// Enter on a focused button presses it, as space does, wherever the button sits.
#include "test_main.h"

#include "app/design/enter_presses_buttons.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using korvik::design::pressFocusedButtonsOnEnter;

namespace {

// One case of the table: how to make the button, the key to send, where the focus sits and the
// clicks expected. Rows fill the fields by position and leave off the tail, so Row{push} means
// plain Return on a focused button with one press, and reordering the fields breaks the longer
// rows.
struct Row
{
    // A maker instead of a button, because the rows are built before the test body runs and the
    // window there takes ownership of what is made.
    std::function<QAbstractButton *()> make;
    Qt::Key key = Qt::Key_Return;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool focused = true;
    int presses = 1;
};

} // namespace

// Lets a Row travel in a QVariant, which the data table needs. It has to stand at global scope.
Q_DECLARE_METATYPE(Row)

class EnterPressesButtonsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        pressFocusedButtonsOnEnter(*qApp);
        pressFocusedButtonsOnEnter(*qApp); // once is enough; a second call adds nothing
    }

    void focusedButtonIsPressedByEnter_data()
    {
        QTest::addColumn<Row>("row");
        const auto push = [] { return new QPushButton(QStringLiteral("Postavi PIN")); };
        QTest::newRow("push button, Return") << Row{push};
        QTest::newRow("push button, keypad Enter") << Row{push, Qt::Key_Enter, Qt::KeypadModifier};
        QTest::newRow("tool button") << Row{[] { return new QToolButton; }};
        QTest::newRow("default button, pressed once") << Row{[] {
            auto *button = new QPushButton(QStringLiteral("Potvrdi"));
            button->setDefault(true);
            return button;
        }};
        QTest::newRow("checkable button toggles") << Row{[] {
            auto *button = new QPushButton(QStringLiteral("Nalog"));
            button->setCheckable(true);
            return button;
        }};
        QTest::newRow("disabled button") << Row{[] {
                                                    auto *button = new QPushButton(QStringLiteral("Potvrdi"));
                                                    button->setEnabled(false);
                                                    return button;
                                                },
                                                Qt::Key_Return, Qt::NoModifier, true, 0};
        QTest::newRow("with Shift") << Row{push, Qt::Key_Return, Qt::ShiftModifier, true, 0};
        QTest::newRow("focus in a field beside it") << Row{push, Qt::Key_Return, Qt::NoModifier, false, 0};
    }

    void focusedButtonIsPressedByEnter()
    {
        QFETCH(Row, row);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        QAbstractButton *button = row.make();
        column->addWidget(field);
        column->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QWidget *focus = row.focused ? static_cast<QWidget *>(button) : field;
        // A disabled button cannot take the focus, so waiting for it would time out. That row gets
        // its key sent straight to the button below.
        if (button->isEnabled() || !row.focused) {
            focus->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(focus->hasFocus());
        }
        // Made after the focus has settled, so the count holds clicks from the key alone.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button->isEnabled() ? QApplication::focusWidget() : button, row.key, row.modifiers);
        QCOMPARE(clicked.count(), row.presses);
        // The button starts unchecked: one press leaves it checked, two would turn it back.
        if (button->isCheckable())
            QVERIFY(button->isChecked());
    }
};

KORVIK_TEST_MAIN(EnterPressesButtonsTest)
#include "enter_presses_buttons_test.moc"
