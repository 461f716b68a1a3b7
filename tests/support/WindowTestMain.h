#pragma once
// The main of every window test (Qt Test): a private environment first, then the application.
//
// Qt's painting borrows threads from its global pool and waits for them; with a single one
// there, as on a one-core machine, long work of ours holding it would stall the window, so the
// tests run with one.

#include "TestEnvironment.h"

#include <QApplication>
#include <QTest>
#include <QThreadPool>

#define PARVANE_WINDOW_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        parvane::test::SetUpTestEnvironment();                                                     \
        QApplication app(argc, argv);                                                              \
        QApplication::setApplicationName(QStringLiteral("Parvane"));                               \
        QThreadPool::globalInstance()->setMaxThreadCount(1);                                       \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
