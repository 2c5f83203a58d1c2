#pragma once

class NBaseString;

/// Whether name may name a new category: not empty, no property name of the report tables but
/// "Label", and no square bracket unless a definition of that name exists. When report is set a
/// refusal shows the last error under title.
[[nodiscard]] bool CheckCategoryName(const NBaseString& title, const NBaseString& name, bool report);
