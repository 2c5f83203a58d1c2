#include "ui/NTable.h"

#include <cstdio>

NTable::ItemValue NTable::ItemValue::Boolean(bool value)
{
    ItemValue item;
    item.type = Type::Boolean;
    item.integer = value ? 1 : 0;
    return item;
}

NTable::ItemValue NTable::ItemValue::Integer(std::int64_t value)
{
    ItemValue item;
    item.type = Type::Integer;
    item.integer = value;
    return item;
}

NTable::ItemValue NTable::ItemValue::Text(const NBaseString& value)
{
    ItemValue item;
    item.type = Type::Text;
    item.text = value;
    return item;
}

void NTable::ItemValue::ToString(NString& out) const
{
    char buffer[64];
    switch (type)
    {
    case Type::Empty:
        out = NString();
        return;
    case Type::Boolean:
        out = integer != 0 ? "1" : "0";
        return;
    case Type::Integer:
        (void)std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(integer));
        out = buffer;
        return;
    case Type::Real:
        (void)std::snprintf(buffer, sizeof buffer, "%g", real);
        out = buffer;
        return;
    case Type::Text:
        out = text;
        return;
    }
}

void NTable::GetItemDrawArgs(int /*row*/, int /*column*/, ItemDrawArgs& /*args*/)
{
}

void NTable::PositionViewCell(int /*row*/, int /*column*/, NView& /*view*/, const QRect& /*cell*/)
{
}
