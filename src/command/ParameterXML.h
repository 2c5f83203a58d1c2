#pragma once

class NParameter;
class NTagName;
class XMLNode;

// The stored form of parameters: one element per item named by the item's key, a scalar's text
// form as content, no attributes; an unnamed list's children stand in the element that holds
// it; undefined optional items are left out. Reading is NParameter::ReadXML.

/// Appends p's element (or an unnamed list's children) to node.
void WriteParameterXML(XMLNode& node, const NParameter& p);
/// Appends a list's children to a new element of node named tag (to node itself when tag is
/// empty); a scalar is written as WriteParameterXML writes it.
void WriteParameterListXML(XMLNode& node, const NTagName& tag, const NParameter& p);
