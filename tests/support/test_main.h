#pragma once

// Test entry points. Use these in place of QTEST_MAIN / QTEST_GUILESS_MAIN: they isolate
// the environment before Qt reads any of it.

#include "test_environment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

// Qt's five seconds are thin for a suite that runs every test at once, and thinner under the
// sanitizers: a page that settles in two seconds alone took eighteen beside the rest. A wait
// ends as soon as its condition holds, so only a failing wait takes the longer time.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 30000)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 30000)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 30000)

#define KORVIK_TEST_MAIN_IMPL(TestObject, AppType)                                                                     \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        korvik::testsupport::isolateEnvironment();                                                                     \
        AppType app(argc, argv);                                                                                       \
        QCoreApplication::setOrganizationName(QStringLiteral("TrevaloTest"));                                          \
        QCoreApplication::setApplicationName(QStringLiteral("KorvikTest"));                                            \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// For tests that create widgets.
#define KORVIK_TEST_MAIN(TestObject) KORVIK_TEST_MAIN_IMPL(TestObject, QApplication)
// For tests of code without widgets.
#define KORVIK_TEST_GUILESS_MAIN(TestObject) KORVIK_TEST_MAIN_IMPL(TestObject, QCoreApplication)
