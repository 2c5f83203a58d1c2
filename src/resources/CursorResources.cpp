/*
 * Maps a numeric cursor identifier to a stock cursor shape by searching a constant table built at
 * compile time, so lookups share no mutable state.
 */
#include "resources/CursorResources.h"

#include <array>

namespace
{
// One table row; a row left out of the fixed 52 would be zero-filled to id 0 and None.
struct CursorResource
{
    int id;
    CursorShape shape;
};

using enum CursorShape;

// Every cursor of the cursor table; the tools that set one of their own get the cross.
constexpr std::array<CursorResource, 52> kCursors{{
    {130, Arrow},  {129, Cross},  {133, Cross},  {136, Cross},  {135, Magnifier}, {131, Hand},
    {143, Cross},  {142, Cross},  {203, Cross},  {144, Cross},  {202, Cross},     {145, Cross},
    {226, Cross},  {228, Cross},  {225, Cross},  {472, Cross},  {474, Cross},     {1079, Cross},
    {148, Cross},  {476, Cross},  {146, Cross},  {147, Cross},  {1080, Cross},    {572, Cross},
    {573, Cross},  {244, Hand},   {245, Hand},   {246, Hand},   {247, Hand},      {9974, Cross},
    {9975, Cross}, {9999, Cross}, {9985, Cross}, {9976, Cross}, {9984, Cross},    {9997, Cross},
    {9977, Cross}, {9996, Cross}, {9979, Cross}, {9983, Cross}, {9987, Cross},    {9986, Cross},
    {9990, Cross}, {9998, Cross}, {9989, Cross}, {9991, Cross}, {9994, Cross},    {9980, Cross},
    {9981, Cross}, {9995, Arrow}, {10001, Wait}, {10000, Arrow},
}};
} // namespace

CursorShape CursorResources::Find(int identifier)
{
    // The rows are not in identifier order (130 precedes 129), so the scan is linear and the first
    // match wins: 244 gives Hand.
    for (const CursorResource& cursor : kCursors)
        if (cursor.id == identifier)
            return cursor.shape;
    // An identifier without a row, such as 500, ends here.
    return None;
}
