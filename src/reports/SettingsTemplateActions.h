#pragma once

class NBaseString;
class NStringArray;
class QBaseWindow;

/// The named templates a settings dialog saves and removes: the stored names ("Current"
/// included), the reserved ones, and storing or removing under a name.
class SettingsTemplateStore
{
public:
    virtual ~SettingsTemplateStore() = default;
    virtual void ListStored(NStringArray& names) const = 0;
    [[nodiscard]] virtual bool IsReserved(const NBaseString& name) const = 0;
    /// Stores the dialog's present choice under name.
    virtual void Store(const NBaseString& name) = 0;
    virtual void Remove(const NBaseString& name) = 0;
};

/// Asks which stored template to delete ("Choose a template to delete.", first row selected);
/// a reserved one is refused with a warning, another is removed once the user confirms. With
/// showWhenEmpty the list is shown even without stored templates. True when one was removed.
bool RemoveSettingsTemplate(const NBaseString& title, SettingsTemplateStore& store,
                            bool showWhenEmpty, QBaseWindow* parent);
/// Asks for a stored name or "<New...>" (with prompt); a new name is asked until it is neither
/// reserved nor, unless the user agrees to overwrite, an existing one (letter case ignored).
/// True when the choice was stored.
bool SaveSettingsTemplate(const NBaseString& title, const NBaseString& prompt,
                          SettingsTemplateStore& store, QBaseWindow* parent);
