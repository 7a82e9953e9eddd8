#pragma once

// Test entry points. Use these in place of QTEST_MAIN / QTEST_GUILESS_MAIN: they isolate
// the environment before Qt reads any of it.

#include "test_environment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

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
