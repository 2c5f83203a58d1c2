#include "command/CommandIcons.h"

#include <unordered_map>

namespace
{
/// Never destroyed: commands and static menus register during static initialisation and may be
/// asked during exit.
std::unordered_map<int, int>& GetTable()
{
    static auto* table = new std::unordered_map<int, int>;
    return *table;
}
} // namespace

void CommandIcons::Set(int number, int icon)
{
    GetTable()[number] = icon;
}

int CommandIcons::Find(int number)
{
    const auto& table = GetTable();
    const auto found = table.find(number);
    return found != table.end() ? found->second : -1;
}
