#pragma once

// The command and command host the annotation benchmarks run their commands through.

#include "base/NString.h"
#include "command/NCmd.h"
#include "sheets/SheetsCommandHost.h"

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
} // namespace annotation_bench
