#include "native/XCommandIds.h"

#include <wx/window.h>

#include <unordered_map>

namespace
{
struct IdTable
{
    std::unordered_map<int, int> idOfNumber;
    std::unordered_map<int, int> numberOfId;
};

/// Never destroyed: menus may be torn down during exit after static destruction began.
IdTable& GetTable()
{
    static IdTable* table = new IdTable;
    return *table;
}
} // namespace

int XCommandIds::GetId(int number)
{
    IdTable& table = GetTable();
    const auto found = table.idOfNumber.find(number);
    if (found != table.idOfNumber.end())
        return found->second;
    // Taken from wx's automatic range, so it can never meet a standard or a fixed id.
    const int id = wxWindow::NewControlId();
    table.idOfNumber.emplace(number, id);
    table.numberOfId.emplace(id, number);
    return id;
}

bool XCommandIds::FindNumber(int id, int& number)
{
    const IdTable& table = GetTable();
    const auto found = table.numberOfId.find(id);
    if (found == table.numberOfId.end())
        return false;
    number = found->second;
    return true;
}
