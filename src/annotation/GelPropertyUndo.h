#pragma once

#include "base/NHashString.h"
#include "command/NUndo.h"

#include <vector>

class Gel;
class NCmd;
class NProperties;

/// The description values of an MS-Run as texts: category name and value, kept from the last
/// value to the first.
class GelPropertiesSnapShot
{
public:
    struct Value
    {
        NHashString name;
        NHashString value;
    };

    GelPropertiesSnapShot() { m_values.reserve(16); }
    virtual ~GelPropertiesSnapShot() = default;

    /// Holds the values of properties instead of the held ones.
    void TakeFrom(const NProperties& properties);
    /// Gives gel the held values (its others go) and holds the replaced ones instead. An empty
    /// set only empties gel's values, which marks them modified and notifies when it had some.
    void RestoreTo(Gel& gel);
    [[nodiscard]] bool IsEmpty() const { return m_values.empty(); }
    [[nodiscard]] const std::vector<Value>& GetValues() const { return m_values; }

private:
    std::vector<Value> m_values;
};

/// The undo of an MS-Run's description values: each Apply exchanges the held values with the
/// current ones, so one entry undoes and redoes.
class GelPropertyUndo : public NUndo
{
public:
    /// Takes gel's values.
    GelPropertyUndo(Gel& gel, NCmd* command);

    /// Pushes an entry holding gel's values on gel's undo list; before each change of them.
    static void Record(Gel& gel, NCmd* command);

    void Apply() override;
    /// Takes the values again when the entry holds none.
    void SaveState() override;

    [[nodiscard]] const GelPropertiesSnapShot& GetSnapShot() const { return m_snapshot; }

private:
    GelPropertiesSnapShot m_snapshot;
};
