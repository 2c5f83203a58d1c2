// Opens an MS-Run data file, describes the MS-Run it holds and saves it again, the image parts
// into its base image file and the match-set parts into the data file: the second process of the
// MS-Run round-trip tests. Usage: MSRunDriver <data file> <description file>. Built with
// SPX_DRIVER_ANNOTATIONS it runs with the annotation model, describes the annotations and
// descriptions instead, and also opens a plain image file, which it saves alone.
#include "GelWorld.h"
#include "MSRunDump.h"
#include "NoticeRecorder.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/TagParts.h"

#ifdef SPX_DRIVER_ANNOTATIONS
#include "AnnotationDump.h"
#include "msrun/GelAnnotationText.h"
#include "prefs/SharedCategoryData.h"
#endif

#include <cstdio>
#include <fstream>
#include <iostream>

namespace
{
std::string Description(Gel& gel)
{
#ifdef SPX_DRIVER_ANNOTATIONS
    return annotation_dump::Describe(gel);
#else
    return msrun_dump::Describe(gel);
#endif
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
#ifdef SPX_DRIVER_ANNOTATIONS
    InitCategoryRegistry(NStr(""));
    InstallAnnotationModel(nullptr);
    // The image file's own folder is the imported-files folder: it keeps every category there.
    const NFilePath file(NFilePath::Empty(), NStr(argv[1]));
    NFilePath imported;
    file.GetFolder(imported);
    const bool plain = !LooksLikeMSRunDataFile(file);
    if (plain)
        GelAnnotationText::SetImportedFilesFolder(&imported);
#else
    const bool plain = false;
#endif
    TestCommandHost commands;
    NoticeRecorder notices;
    const NFilePath path(NFilePath::Empty(), NStr(argv[1]));
    GelID id;
    Ptr<Gel> gel;
    int result = 0;
    if (!id.Register(path))
        result = 3;
    else if (!OpenGel(id, gel))
        result = 4;
    else if (gel->GetBase() == nullptr && !plain)
        result = 5;
    if (result == 0 && plain)
    {
        std::ofstream(argv[2], std::ios::binary) << Description(*gel);
        if (!gel->Save(Gel::kDefaultParts))
            result = 6;
    }
    else if (result == 0)
    {
        std::ofstream(argv[2], std::ios::binary) << Description(*gel);
        Gel& base = *gel->GetBase();
        TagParts data;
        if (!base.Save(Gel::kDefaultParts))
            result = 6;
        else if (!gel->WriteMSRunDataParts(data, false, false))
            result = 7;
        else if (!WriteMSRunDataFile(path, base.GetId().GetPath(), base.GetId().GetIdentifier(),
                                     base.GetId().GetKind(), data))
            result = 8;
    }
    std::cerr << notices.Describe();
    return result == 0 && !notices.notices.empty() ? 9 : result;
}
