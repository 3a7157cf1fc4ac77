#include <cstdio>

#include "harness.h"

int HarnessVersion(int, char**)
{
    std::printf("%s\n", ALBARIX_VERSION);
    return 0;
}
