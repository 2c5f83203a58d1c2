#pragma once

#include "import/StringBuffer.h"

#include <string>
#include <string_view>

/// An attribute of an element template: its name and the value of the element being read.
class Attribue
{
public:
    Attribue() = default;
    explicit Attribue(std::string name) : m_name(std::move(name)) {}
    Attribue(const Attribue&) = delete;
    Attribue& operator=(const Attribue&) = delete;
    virtual ~Attribue() = default;

    virtual void SetName(std::string_view name);
    [[nodiscard]] virtual const std::string& GetName() const;
    virtual void SetValue(std::string_view text);
    virtual void SetBytes(const void* bytes, std::size_t length);
    virtual void AppendValue(std::string_view text);

    void Reset() { m_value.Reset(); }
    [[nodiscard]] bool IsDefined() const { return !m_value.IsUndefined(); }
    /// The value as stored, also when undefined.
    [[nodiscard]] const std::string& GetText() const { return m_value.GetText(); }
    [[nodiscard]] StringBuffer& GetValueBuffer() { return m_value; }

    /// The value; Error "Attribue "name" is not defined" when it was not set.
    [[nodiscard]] const std::string& CheckValueDefined() const;
    /// The integer the value begins with (leading blanks and a sign allowed, "7.5" gives 7).
    [[nodiscard]] int GetInt() const;
    /// The real number the value begins with, read the same way in every locale.
    [[nodiscard]] double GetDouble() const;

protected:
    /// The name as messages show it.
    [[nodiscard]] virtual const char* GetMessageName() const { return m_name.c_str(); }

private:
    std::string m_name;
    StringBuffer m_value;
};

/// The text content of an element template; it has no name.
class Data : public Attribue
{
public:
    void SetName(std::string_view name) override;
    [[nodiscard]] const std::string& GetName() const override;
    /// A text of blanks, tabs and line ends only is ignored.
    void SetValue(std::string_view text) override;

protected:
    [[nodiscard]] const char* GetMessageName() const override { return "(null)"; }
};
