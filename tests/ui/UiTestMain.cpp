// The main of the window tests: the QApplication exists before the program's start-up and
// outlives its shut-down, as in the program; the tests run on Qt's offscreen platform, each in
// folders of its own, and a modal dialog that no test script answers fails its test.
#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AlbarixStartup.h"
#include "UiTestSupport.h"

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    // Listing the tests runs this main too, without CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AlbarixInit();
    uitest::InstallTestEnvironment();
    const int result = RUN_ALL_TESTS();
    AlbarixDone();
    return result;
}
