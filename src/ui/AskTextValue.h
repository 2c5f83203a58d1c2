#pragma once

#include "base/NDynamicArray.h"
#include "base/NFileType.h"

class NBaseString;
class NFilePath;
class NString;
class QBaseWindow;

/// Asks for one text labelled label (shown as label + ":") on dialog resource 10049, starting
/// with initial, until it is not blank and, with fileName, is a valid file name; each refusal
/// shows why. True with the trimmed text in out; false on Cancel, out unchanged.
bool AskTextValue(const NBaseString& title, const NBaseString& label, const NBaseString& initial,
                  NString& out, bool fileName, QBaseWindow* parent);

/// Asks for one existing file of those types in the open-file dialog. True with its path in
/// out; false when cancelled, out unchanged.
bool AskLoadFile(QBaseWindow* parent, const NBaseString& title,
                 const NDynamicArray<NFileType::Type>& types, NFilePath& out);
