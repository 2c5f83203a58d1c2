/*
 * Checks, with no dialog on screen, how a list of file types becomes a wxWidgets filter string and
 * how a typed path is completed with an extension. A few types are compared as exact strings. For
 * the whole type table one line per type goes to a file, and a Python script matches sample names
 * in several letter cases against the offered patterns, exiting with 1 when a name is wrongly
 * refused or accepted.
 */
#include "native/XSaveFileDialog.h"

#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <wx/tokenzr.h>

#include <fstream>
#include <string>

namespace
{
NDynamicArray<NFileType::Type> Types(std::initializer_list<NFileType::Type> list)
{
    NDynamicArray<NFileType::Type> types;
    for (const NFileType::Type type : list)
        (void)types.Add(type);
    return types;
}

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

TEST(XSaveFileDialog, WildcardHasOneEntryPerTypeInOrderInEveryLetterCase)
{
    // Each pattern as written comes first: the chooser takes a typed name's extension from it.
    EXPECT_EQ(Utf8(XSaveFileDialog::MakeWildcard(Types({4, 5, 3}))),
              "Png image (*.png)|*.png;*.[pP][nN][gG]|Bmp image (*.bmp)|*.bmp;*.[bB][mM][pP]|"
              "Tiff image (*.tif)|*.tif;*.[tT][iI][fF]");
    // A type of several patterns keeps them in one entry.
    EXPECT_EQ(Utf8(XSaveFileDialog::MakeWildcard(Types({6, 45}))),
              "BioRad image (*.gsc; *.1sc)|*.gsc;*.[gG][sS][cC];*.1sc;*.1[sS][cC]|"
              "Applied Biosystems (*.T2D)|*.T2D;*.[tT]2[dD]");
    EXPECT_EQ(Utf8(XSaveFileDialog::MakeWildcard(Types({}))), "");
}

// Python's fnmatchcase matches as the chooser does: case-sensitively, with '*', '?' and '[...]'.
constexpr const char* kCheck = R"(import fnmatch, sys
bad = []
for line in open(sys.argv[1], encoding='utf-8'):
    type_, raw, offered = line.rstrip('\n').split('\t')
    offered = offered.split(';')
    for entry in raw.split(';'):
        stem = 'run.' + entry[2:] if entry.startswith('*.') else entry
        mixed = ''.join(c.upper() if i % 2 else c.lower() for i, c in enumerate(stem))
        for name in (stem, stem.lower(), stem.upper(), mixed, mixed.swapcase()):
            if not any(fnmatch.fnmatchcase(name, p) for p in offered):
                bad.append(type_ + ' refuses ' + name)
    if '*.*' not in raw.split(';') and any(fnmatch.fnmatchcase('run.zqx', p) for p in offered):
        bad.append(type_ + ' accepts run.zqx')
print('\n'.join(bad))
sys.exit(1 if bad else 0)
)";

TEST(XSaveFileDialog, EveryTypeOffersItsExtensionsInEveryCaseAndNoOther)
{
    TempFolder folder;
    std::ofstream(folder / "check.py") << kCheck;
    std::ofstream table(folder / "types.tsv");
    int rows = 0;
    for (NFileType::Type type = 0; type < NFileType::kCount; ++type)
    {
        const NFileType::Info& info = NFileType::GetInfo(type);
        if (info.pattern.IsEmpty())
            continue;
        const wxString wildcard = XSaveFileDialog::MakeWildcard(Types({type}));
        // An entry is "label|patterns", so the patterns start after the first bar. Another bar in
        // the rest would mean that one type had produced more than one entry.
        const wxString offered = wildcard.AfterFirst('|');
        ASSERT_FALSE(offered.Contains("|")) << type;
        table << type << '\t' << info.pattern.GetText() << '\t' << Utf8(offered) << '\n';
        ++rows;
    }
    // The script reads this file in another process, so the buffered lines must be written out
    // before it starts. The script's own file is closed already, as its stream was a temporary.
    table.close();
    // Exactly one type may have no pattern. The count keeps the test from passing merely because
    // the loop skipped types.
    EXPECT_EQ(rows, NFileType::kCount - 1);
    std::string output;
    EXPECT_EQ(RunShell("/usr/bin/python3 '" + folder / "check.py" + "' '" + folder / "types.tsv" +
                           "'",
                       output),
              0)
        << output;
}

TEST(XSaveFileDialog, TypedNameWithoutExtensionGetsTheChosenTypes)
{
    QFileDialog::Request single;
    single.defaultExtension = NStr("gda");
    (void)single.types.Add(19);
    QFileDialog::Request list; // no default extension
    list.types = Types({4, 5, NFileType::kAllFiles});
    QFileDialog::Request workbook; // a table saved as a workbook
    (void)workbook.types.Add(11);
    (void)workbook.types.Add(23);
    (void)workbook.types.Add(12);
    QFileDialog::Request withDefault; // the chosen entry's extension wins
    withDefault.defaultExtension = NStr("png");
    withDefault.types = Types({4, 5, NFileType::kAllFiles});
    struct Case
    {
        const char* name;
        const QFileDialog::Request& request;
        int typeIndex;
        const char* typed;
        const char* expected;
    };
    // Indexes count from 0 in the request's own list: index 1 of {4, 5, all files} is type 5,
    // hence .bmp, which beats the default png. Index 2 is all files and has no extension to give,
    // so "/d/sheet" becomes "/d/sheet.png" where there is a default, and "/d/run" stays as it is
    // where there is none. A dot counts only after the last slash: "/d.x/run" still gets ".gda".
    const Case cases[] = {
        {"NoExtensionGetsDefault", single, 0, "/d/run", "/d/run.gda"},
        {"ExtensionKept", single, 0, "/d/run.txt", "/d/run.txt"},
        {"DottedFolderIsNoExtension", single, 0, "/d.x/run", "/d.x/run.gda"},
        {"ListGivesTheChosenEntrys", list, 1, "/d/run", "/d/run.bmp"},
        {"ListAllFilesEntryAddsNothing", list, 2, "/d/run", "/d/run"},
        {"ChosenEntryWins", withDefault, 1, "/d/sheet", "/d/sheet.bmp"},
        {"AllFilesEntryGivesDefault", withDefault, 2, "/d/sheet", "/d/sheet.png"},
        {"WorkbookEntry", workbook, 1, "/d/analysis", "/d/analysis.xlsx"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8(XSaveFileDialog::CompleteExtension(c.request, c.typeIndex, c.typed)),
                  c.expected);
    }
}
} // namespace
