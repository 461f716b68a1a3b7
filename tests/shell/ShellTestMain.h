/*
 * Provides a macro that writes the main function of a window test program, so it belongs once in a
 * program, at file level and after the test class.
 */
#pragma once
// The main of the window tests: a private environment first, then the application.

#include "TestEnvironment.h"

#include <QApplication>
#include <QTest>

// TestClass needs a default constructor. The test object is destroyed before the application, so
// its widgets never outlive it. The exit status comes from qExec and is 0 when all tests passed.
#define PARVANE_WINDOW_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        parvane::test::SetUpTestEnvironment();                                                     \
        QApplication app(argc, argv);                                                              \
        QApplication::setApplicationName(QStringLiteral("Parvane"));                               \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
