#include "Version.h"

#include <cstdio>

int main()
{
    // The window shell does not exist yet: the program only names itself.
    std::printf("%s %s\n", kProgramName, kProgramVersion);
    return 0;
}
