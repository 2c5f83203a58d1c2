/*
 * Holds the main toolbars as constant tables and hands them out as a span; nothing is copied, and
 * the static storage keeps the views valid.
 */
#include "resources/ToolBarResources.h"

namespace
{
// Two groups: 20001 and 20005, then 20002 to 20008.
constexpr int kTools[] = {20001, 20005, -1, 20002, 20003, 20007, 20008};
constexpr int kDisplay[] = {40678, 40679, -1,    6262, 6222, -1,    40623,
                            6201,  40624, 40622, -1,   6901, 40651, 40653};
// 20009 and 20010 are neither commands nor menu entries: they add no button.
constexpr int kEditPeaks[] = {20009, 20010, -1, 20015, 20016};
constexpr int kDetectAndMatch[] = {40657, -1, 7003, 4851, 4852, 5901};

constexpr ToolBarTemplate kBars[] = {
    {"Tools", 998, kTools},
    {"Display", 997, kDisplay},
    {"Edit Peaks", 996, kEditPeaks},
    {"Detect And Match Peaks", 995, kDetectAndMatch},
};
} // namespace

std::span<const ToolBarTemplate> GetMainToolBars()
{
    return kBars;
}
