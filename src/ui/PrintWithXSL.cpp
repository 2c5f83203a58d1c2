#include "ui/PrintWithXSL.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/QTmpManager.h"
#include "base/SystemHelpers.h"
#include "base/XMLTree.h"
#include "ui/QLoadFileDialog.h"
#include "ui/ShellServices.h"

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>

namespace
{
constexpr NFileType::Type kXslTemplateType = 22;

/// Applies the template to the document file and writes the result to output; false when
/// either does not parse or the result cannot be written. The template may read files but
/// neither write nor reach the network.
bool Transform(const NFilePath& templatePath, const NFilePath& document, const NFilePath& output)
{
    const std::unique_ptr<xsltSecurityPrefs, decltype(&xsltFreeSecurityPrefs)> prefs(
        xsltNewSecurityPrefs(), &xsltFreeSecurityPrefs);
    if (!prefs)
        return false;
    for (const xsltSecurityOption option : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                            XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        (void)xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc* styleDoc = xmlReadFile(templatePath.GetText(), nullptr, options);
    if (styleDoc == nullptr)
        return false;
    // From here on the style sheet owns its document.
    const std::unique_ptr<xsltStylesheet, decltype(&xsltFreeStylesheet)> style(
        xsltParseStylesheetDoc(styleDoc), &xsltFreeStylesheet);
    if (!style)
    {
        xmlFreeDoc(styleDoc);
        return false;
    }
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> source(
        xmlReadFile(document.GetText(), nullptr, options), &xmlFreeDoc);
    if (!source)
        return false;
    const std::unique_ptr<xsltTransformContext, decltype(&xsltFreeTransformContext)> context(
        xsltNewTransformContext(style.get(), source.get()), &xsltFreeTransformContext);
    if (!context || xsltSetCtxtSecurityPrefs(prefs.get(), context.get()) != 0)
        return false;
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> result(
        xsltApplyStylesheetUser(style.get(), source.get(), nullptr, nullptr, nullptr,
                                context.get()),
        &xmlFreeDoc);
    if (!result || context->state != XSLT_STATE_OK)
        return false;
    return xsltSaveResultToFilename(output.GetText(), result.get(), style.get(), 0) >= 0;
}
} // namespace

bool PrintWithXSL(const NFilePath& folder, XMLTree& tree)
{
    NFilePath document;
    if (!CreateTmpFile(NStr("prt"), NStr("xml"), document))
        return false;
    NFolder templates;
    static_cast<NFilePath&>(templates) = folder;
    NStringArray names;
    (void)templates.List(NStr("xsl"), nullptr, &names);
    if (names.GetCount() == 0)
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Print"), NStr("XSL not found"),
                    NString(NStr("No XSL Template is defined in folder:\n "), folder.GetString(),
                            NStr(".")),
                    -1);
        return false;
    }
    NFilePath templatePath;
    if (names.GetCount() == 1)
        templatePath.Set(folder, *names[0]);
    else
    {
        QLoadFileDialog dialog(NStr("Print"), nullptr, kXslTemplateType, 1);
        if (!dialog.RunInFolder(folder) || dialog.GetPaths().GetCount() == 0)
            return false;
        templatePath = *dialog.GetPaths()[0];
    }
    NString templateName;
    templatePath.GetNameOf(templateName);
    tree.SetStyleSheet(templateName);
    // Beside the document, in the program's own temporary folder, which no one else may write:
    // nothing outside it is touched. A failed copy leaves a page without its template.
    NFilePath tempFolder;
    document.GetFolder(tempFolder);
    NFilePath copy;
    if (CopyFileIntoFolder(templatePath, tempFolder, copy))
        QTmpManager::AddFile(copy);
    if (!tree.WriteFile(document))
        return false;
    // Browsers refuse to apply a style sheet to a local file: the page they show is the one
    // the template makes; without one, the document itself.
    NFilePath page;
    const bool transformed = !copy.IsEmpty() && CreateTmpFile(NStr("prt"), NStr("html"), page) &&
                             Transform(copy, document, page);
    (void)OpenLink(transformed ? page.GetString() : document.GetString(), tempFolder);
    return true;
}

bool PrintXMLWithXSL(const NFilePath& folder, const NOutputXML& writer)
{
    return PrintWithXSL(folder, writer.GetTree());
}
