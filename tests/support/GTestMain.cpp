// The main of every GoogleTest executable: a private environment, then the application (a
// widgets one for tests of widget helpers, built with PARVANE_GTEST_WIDGETS).

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#ifdef PARVANE_GTEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    parvane::test::SetUpTestEnvironment();
    TestApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
