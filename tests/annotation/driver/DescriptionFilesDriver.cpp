// Opens saved MS-Runs and prints the description text of each, followed by a line "--": the
// second process of the description import tests. Usage: DescriptionFilesDriver <MS-Run file>...
#include "annotation/AnnotationManager.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/NGelProperties.h"
#include "prefs/SharedCategoryData.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    InitCategoryRegistry(NStr(""));
    InstallAnnotationModel(nullptr);
    std::vector<Ptr<Gel>> opened;
    for (int i = 1; i < argc; ++i)
    {
        NFilePath path;
        path.SetStoredText(NStr(argv[i]));
        GelID id;
        if (!id.Register(path))
            return 3;
        opened.emplace_back();
        if (!OpenGel(id, opened.back()))
            return 4;
        std::printf("%s\n--\n", WriteGelPropertiesText(opened.back()->GetProperties()).GetText());
    }
    return 0;
}
