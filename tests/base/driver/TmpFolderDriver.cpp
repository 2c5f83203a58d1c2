// Makes a temporary file in the process's temporary folder, prints its path on a line and waits
// until its standard input ends; then it exits normally, so that the exit-time clean-up runs.
// The second process of the temporary-folder tests, which may kill it instead.
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "base/SystemHelpers.h"

#include <cstdio>
#include <unistd.h>

int main()
{
    NFilePath made;
    if (!CreateTmpFile(NStr("ims"), NStr("tmp"), made))
        return 1;
    std::printf("%s\n", made.GetText());
    std::fflush(stdout);
    char byte = 0;
    while (read(0, &byte, 1) > 0)
    {
    }
    return 0;
}
