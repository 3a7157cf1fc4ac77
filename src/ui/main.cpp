// The program's entry. Until the main window exists it tells its name and version.
#include <cstdio>

int main()
{
    std::printf("Albarix %s\n", ALBARIX_VERSION);
    return 0;
}
