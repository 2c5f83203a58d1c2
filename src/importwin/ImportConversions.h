#pragma once

#include <vector>

/// The program-wide list of conversions that wait on imports: each knows the import serial
/// number of its files. A conversion adds itself when it starts its files; the import window
/// looks a stopped file's serial number up and removes the conversion that waits on it.
/// User-interface thread only.
class ImportConversions
{
public:
    /// One pending conversion.
    class Conversion
    {
    public:
        virtual ~Conversion() = default;
        /// The import serial number of the conversion's files.
        [[nodiscard]] virtual int GetSerial() const = 0;
        /// Ends the conversion once it left the list; it schedules its own callback.
        virtual void End() = 0;
    };

    /// The one list, made on first use.
    [[nodiscard]] static ImportConversions& Get();

    /// Lists conversion (not owned) until it is removed.
    void Add(Conversion& conversion);
    /// The conversion waiting on serial, else null.
    [[nodiscard]] Conversion* Find(int serial) const;
    /// Takes conversion out of the list and ends it; nothing when it is not listed.
    void Remove(Conversion& conversion);

private:
    std::vector<Conversion*> m_conversions; // not owned
};
