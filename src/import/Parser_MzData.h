#pragma once

class ElementNode;
class MsDataSpectrum;

/// What the mzData reading layer hands over: the run header, each decoded spectrum, the end.
class Parser_MzData
{
public:
    virtual ~Parser_MzData() = default;
    /// The mzData header is complete (called when the first spectrum starts).
    virtual void HeaderIsStored(ElementNode& header) = 0;
    virtual void ScanIsStored(MsDataSpectrum& spectrum) = 0;
    /// The document ended.
    virtual void EndOfRun() = 0;
};
