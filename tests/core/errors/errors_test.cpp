/*
 * Throws one ArgumentError and checks that the caught base Error still carries its text, kind and
 * place of origin.
 */
#include "core/errors/errors.h"
#include "test_main.h"

class ErrorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void carriesTextKindAndOrigin();
};

void ErrorsTest::carriesTextKindAndOrigin()
{
    // The throw must stay exactly two lines below, or the expected line no longer matches where().
    const int line = __LINE__ + 2;
    try {
        throw korvik::ArgumentError(QStringLiteral("lastDate"), QStringLiteral("Mora biti posle firstDate."));
    } catch (const korvik::Error &error) {
        QCOMPARE(error.message(), QStringLiteral("Mora biti posle firstDate."));
        QCOMPARE(QString::fromUtf8(error.what()), error.message());
        QCOMPARE(error.kind(), QStringLiteral("ArgumentError"));
        QCOMPARE(static_cast<int>(error.where().line()), line);
        QVERIFY(QByteArray(error.where().file_name()).endsWith("errors_test.cpp"));
    }
}

KORVIK_TEST_GUILESS_MAIN(ErrorsTest)
#include "errors_test.moc"
