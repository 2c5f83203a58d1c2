#pragma once

class NFilePath;
class NOutputXML;
class XMLTree;

/// Prints tree through an XSL template of folder (a file whose name ends with "xsl"; the user
/// chooses when there are several): the tree, naming the template in its style-sheet
/// instruction, is written to a new temporary file of the program's private temporary folder,
/// the template is copied beside it, and the page the template makes of the two opens in the
/// user's browser, from which the user prints. False when folder holds no template (told in a
/// box), the choice is cancelled or nothing could be written.
bool PrintWithXSL(const NFilePath& folder, XMLTree& tree);
/// PrintWithXSL with the writer's document.
bool PrintXMLWithXSL(const NFilePath& folder, const NOutputXML& writer);
