/*
 * Writes an MS-Run's properties as XML text and reads them back; both directions use the same
 * parameter list, so the reader looks for what the writer stored.
 */
#include "msrun/NGelProperties.h"

#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/NXMLException.h"
#include "msrun/GelPropertiesParam.h"

NGelProperties::NGelProperties() : NProperties(NStr("Gel")) {}

NString WriteGelPropertiesText(const NProperties& properties)
{
    NOutputXML writer{NTagName(properties.GetName())};
    (void)properties.Write(GetGelPropertiesParam(), writer);
    NBigString text(1024);
    // Throws on failure, so a returned text comes from a completed write.
    if (!writer.WriteToString(text))
        throw NXMLException(NStr("The properties of the MS-Run cannot be written as XML."));
    return NString(text);
}

bool ReadGelPropertiesText(NProperties& properties, const NBaseString& text)
{
    return properties.ReadText(GetGelPropertiesParam(), text);
}
