// A form taller than the window is scrolled with the wheel: the fields the pointer passes
// over keep their values unless the trader has put the focus in them.
#include "test_main.h"
#include "wheel_turn.h"

#include "app/design/field_wheel.h"

#include <QComboBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using korvik::design::takeWheelOnlyWhenFocused;
using korvik::testsupport::turnWheel;

namespace {

using FieldMaker = std::function<QWidget *()>;

QString valueOf(const QWidget *field)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(field))
        return combo->currentText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(field))
        return spin->text();
    return {};
}

QComboBox *dropDown(bool editable)
{
    auto *combo = new QComboBox;
    combo->setEditable(editable);
    combo->addItems({QStringLiteral("kom"), QStringLiteral("sat"), QStringLiteral("pak"), QStringLiteral("dan")});
    combo->setCurrentIndex(1);
    return combo;
}

// A scroll area 300 high over a column of 3000 with the field in the middle of the view.
struct ScrolledForm
{
    std::unique_ptr<QScrollArea> scroll = std::make_unique<QScrollArea>();
    QWidget *field;

    explicit ScrolledForm(QWidget *made) : field(made)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        // The trader's focus is elsewhere in the form (a shown window focuses its first field).
        auto *first = new QLineEdit;
        column->addWidget(first);
        column->addSpacing(1400);
        column->addWidget(field);
        column->addSpacing(1400);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        scroll->resize(400, 300);
        scroll->show();
        QVERIFY(QTest::qWaitForWindowExposed(scroll.get()));
        first->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 2000);
        scroll->ensureWidgetVisible(field, 0, 100);
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
    }
    int scrolled() const { return scroll->verticalScrollBar()->value(); }
};

} // namespace

Q_DECLARE_METATYPE(FieldMaker)

class FieldWheelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unfocusedFieldPassesTheWheelToTheForm_data() { addFieldRows(); }
    void unfocusedFieldPassesTheWheelToTheForm();
    void focusedFieldTakesTheWheel_data() { addFieldRows(); }
    void focusedFieldTakesTheWheel();
    void everyDropDownAndSpinBoxOfTheScreensIsMadeSo();

private:
    static void addFieldRows();
};

void FieldWheelTest::addFieldRows()
{
    QTest::addColumn<FieldMaker>("make");
    QTest::newRow("drop-down") << FieldMaker([] { return dropDown(false); });
    QTest::newRow("editable drop-down") << FieldMaker([] { return dropDown(true); });
    QTest::newRow("spin box") << FieldMaker([]() -> QWidget * {
        auto *spin = new QSpinBox;
        spin->setRange(0, 10);
        spin->setValue(5);
        return spin;
    });
    QTest::newRow("decimal spin box") << FieldMaker([]() -> QWidget * {
        auto *spin = new QDoubleSpinBox;
        spin->setRange(0, 10);
        spin->setValue(5);
        return spin;
    });
}

void FieldWheelTest::unfocusedFieldPassesTheWheelToTheForm()
{
    QFETCH(FieldMaker, make);
    QWidget *field = make();
    takeWheelOnlyWhenFocused(field);
    ScrolledForm form(field);
    const QString before = valueOf(field);
    const int top = form.scrolled();

    turnWheel(field, -1);
    QCOMPARE(valueOf(field), before);
    QVERIFY2(form.scrolled() > top, "the form did not scroll");
    // Nor did the wheel hand the field the focus on the way.
    QVERIFY(!field->hasFocus());
}

void FieldWheelTest::focusedFieldTakesTheWheel()
{
    QFETCH(FieldMaker, make);
    QWidget *field = make();
    takeWheelOnlyWhenFocused(field);
    takeWheelOnlyWhenFocused(field); // a second call changes nothing
    ScrolledForm form(field);
    field->activateWindow();
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    const QString before = valueOf(field);
    const int top = form.scrolled();

    turnWheel(field, -1);
    QVERIFY(valueOf(field) != before);
    QCOMPARE(form.scrolled(), top);
}

// Where a screen makes a drop-down or a spin box, it makes it pass the wheel on: a file of the
// screens holds at least as many calls as it makes such fields.
void FieldWheelTest::everyDropDownAndSpinBoxOfTheScreensIsMadeSo()
{
    static const QRegularExpression made(QStringLiteral("new Q(ComboBox|SpinBox|DoubleSpinBox|DateEdit|TimeEdit)\\b"));
    static const QRegularExpression guarded(QStringLiteral("takeWheelOnlyWhenFocused\\("));
    const QString sources = qEnvironmentVariable("KORVIK_SOURCE_DIR") + QStringLiteral("/src");
    QStringList unguarded;
    int fields = 0;
    for (const QString &area : {QStringLiteral("/features"), QStringLiteral("/app")}) {
        QDirIterator it(sources + area, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString source = QString::fromUtf8(file.readAll());
            const auto count = [&source](const QRegularExpression &pattern) {
                int n = 0;
                for (auto match = pattern.globalMatch(source); match.hasNext(); match.next())
                    ++n;
                return n;
            };
            const int here = count(made);
            fields += here;
            if (count(guarded) < here)
                unguarded << path.mid(sources.size() + 1);
        }
    }
    QVERIFY(fields > 20);
    QVERIFY2(unguarded.isEmpty(), qPrintable(unguarded.join(QLatin1Char('\n'))));
}

KORVIK_TEST_MAIN(FieldWheelTest)
#include "field_wheel_test.moc"
