#pragma once

#include "command/NParameterList.h"

class NStringArray;

/// An identifier a command works on: an unnamed list with "Id" (0 to 2147483647). Taken from
/// the running script, else asked for in the identifier dialog, and recorded with the run.
class IdParam : public NParameterList::Def
{
public:
    /// Checks the texts entered in a parameter dialog; false keeps the dialog open.
    using Validator = bool (*)(const NStringArray& texts);

    /// Shows the identifier dialog (dialog resource 4000: the message as its top line, one edit
    /// field labelled "ID :" starting empty, OK and Cancel); the parameter dialog layer installs
    /// the native one, tests their own.
    class Presenter
    {
    public:
        Presenter() = default;
        Presenter(const Presenter&) = delete;
        Presenter& operator=(const Presenter&) = delete;
        virtual ~Presenter() = default;

        /// Runs the dialog until Cancel, or OK with texts that validate accepts; true on OK
        /// with the entered text.
        virtual bool RunIdDialog(const NBaseString& title, const NBaseString& message,
                                 Validator validate, NString& text) = 0;
    };

    IdParam();
    [[nodiscard]] static const IdParam& Instance();

    /// The script's "Id" while a script gives one; otherwise the identifier entered in the
    /// dialog, then recorded. False when the user cancels or there is no presenter.
    [[nodiscard]] static bool GetId(int& id, const NBaseString& title, const NBaseString& message);
    /// Accepts when the first text is a decimal integer above 0; otherwise tells the user
    /// ("Invalide number") and refuses.
    [[nodiscard]] static bool ValidateId(const NStringArray& texts);

    /// Installs presenter (null for none) and answers the one it replaces; not owned.
    static Presenter* Install(Presenter* presenter);
};
