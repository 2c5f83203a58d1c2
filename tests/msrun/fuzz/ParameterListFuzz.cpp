// Feeds arbitrary bytes as an XML document holding a parameter list: reading must end in a result,
// never in a crash, a hang or undefined behaviour; a list that reads is written, and what was
// written reads back and writes again to the same bytes.
#include "base/NBigString.h"
#include "base/NException.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/NTaskDialogPresenter.h"
#include "command/NParameterList.h"

#include "SettingsDef.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
/// Answers every notice at once, showing nothing.
class SilentPresenter : public NTaskDialogPresenter
{
public:
    int RunTaskDialog(const Dialog&) override { return kFirstButton; }
};

bool Read(const NBaseString& text, NParameter& list)
{
    NInputXML reader;
    return reader.OpenText(text, NTagName(NStr("Document")), NStr("fuzz"), true) &&
           reader.ReadParameters(list);
}

std::string Write(const NParameter& list)
{
    NOutputXML writer(NTagName(NStr("Document")));
    writer.WriteParameters(list);
    NBigString out;
    if (!writer.WriteToString(out))
        __builtin_trap(); // a list that was read cannot be written
    return std::string(out.GetText(), std::size_t(out.GetLength()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SilentPresenter presenter;
    static const NTaskDialogPresenter* installed = NTaskDialogPresenter::Install(&presenter);
    (void)installed;
    static const SettingsDef definition;
    if (size > std::size_t(1) << 20)
        return 0;
    try
    {
        std::unique_ptr<NParameterList> list = definition.NewList();
        const NStr text(reinterpret_cast<const char*>(data), int(size));
        if (!Read(text, *list))
            return 0;
        const std::string first = Write(*list);
        std::unique_ptr<NParameterList> again = definition.NewList();
        if (!Read(NStr(first.c_str(), int(first.size())), *again))
            __builtin_trap(); // what was written does not read back
        if (Write(*again) != first)
            __builtin_trap(); // writing what was read back gives other bytes
    }
    catch (const NException&)
    {
        // Refused input: the clean failure.
    }
    return 0;
}
