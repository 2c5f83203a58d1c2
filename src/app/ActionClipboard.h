#pragma once

#include "base/NDynamicArray.h"
#include "base/XMLNode.h"

#include <memory>
#include <vector>

class NAction;
class NOutputXML;

/// The one program-wide holder of the last copied action list: a document whose root "Script"
/// holds the actions' elements. Empty until the first copy; each copy replaces the document.
/// User-interface thread only.
class ActionClipboard
{
public:
    /// The actions' elements, in order, without "Fileinfo"; the document's text also goes to
    /// the system clipboard.
    static void SetActions(const std::vector<const NAction*>& actions);
    /// Deep copies of the elements, in order; the system clipboard is not touched.
    static void SetNodes(const std::vector<XMLNode>& nodes);
    /// The elements under the held root, in order; none without a document.
    static void GetNodes(std::vector<XMLNode>& nodes);
    [[nodiscard]] static bool IsEmpty();
    /// Drops the held document (at exit, and in tests).
    static void Clear();

private:
    static std::unique_ptr<NOutputXML>& Document();
};
