// The main of every test executable: the process starts and ends as the program's does, so a
// test sees the main thread, the routine tables, the pool and the node registry that start-up
// makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AlbarixStartup.h"

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    AlbarixInit();
    const int result = RUN_ALL_TESTS();
    AlbarixDone();
    return result;
}
