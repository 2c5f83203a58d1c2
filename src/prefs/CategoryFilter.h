#pragma once

#include <array>
#include <cstdint>

class CategoryDataBase;

/// Picks categories for a command or dialog by type, visibility and attribute bits.
class CategoryFilter
{
public:
    static constexpr int kReject = 0;
    static constexpr int kAccept = 1;
    static constexpr int kAny = 2;
    /// Index of the visibility rule after the four type rules.
    static constexpr int kVisibilityRule = 4;

    /// rule 0, 1 or 2 at index 0..3 (a type) or kVisibilityRule.
    void SetTypeRule(int index, int rule) { m_rules[std::size_t(index)] = rule; }
    /// Requires mask set (on) or clear (not on).
    void Require(std::uint32_t mask, bool on);

    [[nodiscard]] bool MatchesAttributes(std::uint32_t word) const;
    /// Attribute masks on the effective word, then the type rules.
    [[nodiscard]] bool Matches(const CategoryDataBase& definition) const;
    /// Matches, and the visibility rule against whether the category is shown in a pane.
    [[nodiscard]] bool MatchesInPane(const CategoryDataBase& definition, bool visible) const;

private:
    std::array<int, 5> m_rules{kAny, kAny, kAny, kAny, kAny};
    std::uint32_t m_requiredOn = 0;
    std::uint32_t m_requiredOff = 0;
};
