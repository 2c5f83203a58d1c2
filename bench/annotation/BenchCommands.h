#pragma once

// The command, command host and flat MS-Run the annotation benchmarks run their commands with.

#include "../SyntheticMSRun.h"
#include "base/NString.h"
#include "command/NCmd.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "msrun/FileIDManager.h"
#include "sheets/SheetsCommandHost.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace annotation_bench
{
/// A command of the program's table run by its execute function.
class Command : public NCmd
{
public:
    using Function = bool (*)(NCmd&, CommandContext&);
    Command(int number, const char* name, Function function, int kind = 16)
        : NCmd(NStr(name), kind, 128, 14, number, -1, true), m_number(number),
          m_function(function)
    {
    }
    [[nodiscard]] int GetId() const override { return m_number; }
    bool Execute(CommandContext& context) override { return m_function(*this, context); }

private:
    int m_number;
    Function m_function;
};

/// The sheets' host in mode 2 with the benchmark's sheet as the current one.
class Host : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
    Sheet* GetCurrentSheet() override { return sheet; }
    Sheet* sheet = nullptr;
};

/// A side x side MS-Run of ones written at path, registered and opened.
inline Ptr<Gel> OpenFlatRun(const std::string& path, int side)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    MSImageFile::Writer writer;
    if (!writer.Open(file, QPoint(side, side), 0.0, 1.0, 0.0, 1.0))
        std::abort();
    std::vector<std::int32_t> row(std::size_t(side), 1);
    for (int y = 0; y < side; ++y)
        writer.AddRow(row);
    if (!writer.Close())
        std::abort();
    return OpenBenchMSRun(path);
}
} // namespace annotation_bench
