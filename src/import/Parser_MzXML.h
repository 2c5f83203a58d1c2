#pragma once

class ElementNode;
class ScanElt;

/// What the mzXML reading layer hands over: the run header, each decoded scan, the end.
class Parser_MzXML
{
public:
    virtual ~Parser_MzXML() = default;
    /// The msRun element is complete (called when the first scan starts).
    virtual void HeaderIsStored(ElementNode& header) = 0;
    virtual void ScanIsStored(ScanElt& scan) = 0;
    /// The document ended.
    virtual void EndOfRun() = 0;
};
