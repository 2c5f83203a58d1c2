#pragma once
// The result document's writer as an outside component: class CLSID_XmlResultWriter, created
// for IUnknown, run with OleRun and asked for IXmlResultWriter, whose four levels the module
// calls in the order of the result document. Every operation answers its own success in ok;
// the writing operations also answer an identifier that later records refer to. Texts in the
// records are BSTRs that the caller frees after the call.

#include "pairvect/mcom/McomInterfaces.h"
#include "pairvect/module/Pairvect.h"

inline constexpr CLSID CLSID_XmlResultWriter = {
    0x6B1D2E40, 0x37C5, 0x4A90, {0x9E, 0x21, 0x5F, 0x08, 0xC3, 0x7A, 0x14, 0x60}};
inline constexpr IID IID_IXmlResultWriterBase = {
    0x6B1D2E40, 0x37C5, 0x4A90, {0x9E, 0x21, 0x5F, 0x08, 0xC3, 0x7A, 0x14, 0x61}};
inline constexpr IID IID_IXmlResultWriter2 = {
    0x6B1D2E40, 0x37C5, 0x4A90, {0x9E, 0x21, 0x5F, 0x08, 0xC3, 0x7A, 0x14, 0x62}};
inline constexpr IID IID_IXmlResultWriter3 = {
    0x6B1D2E40, 0x37C5, 0x4A90, {0x9E, 0x21, 0x5F, 0x08, 0xC3, 0x7A, 0x14, 0x63}};
inline constexpr IID IID_IXmlResultWriter = {
    0x6B1D2E40, 0x37C5, 0x4A90, {0x9E, 0x21, 0x5F, 0x08, 0xC3, 0x7A, 0x14, 0x64}};

struct XmlExperiment
{
    BSTR version;
    LONG reserved; // 0
    BSTR path;
    BSTR name;
    BSTR comment; // empty
    BSTR timeStamp;
};

struct XmlFeatureType
{
    BSTR version;
    LONG number;
    BSTR description;
};

struct XmlSpotMapGroup
{
    BSTR name;
    LONG chemType;
    SHORT reserved1; // 0
    SHORT reserved2; // 0
};

struct XmlSpotMap
{
    BSTR name;
    BSTR comment;
    LONG longValues[4];
    SHORT shortValue;
    FLOAT meanIncludedVolume;
    LONG dye;
};

struct XmlGelImage
{
    BSTR path;
    BSTR relativePath;
    LONG height;
    LONG width;
    FLOAT contrast;
    FLOAT brightness;
    LONG maxDynamics;
    LONG minDynamics;
};

struct XmlSpotRatio
{
    FLOAT ratio;
    FLOAT quality;
    LONG type;
    LONG primarySpot;
    LONG secondarySpot;
};

struct XmlFeature
{
    LONG type;
    LONG reserved; // 0
    BSTR text;
};

struct XmlFeatureValue
{
    BSTR name;
    BSTR value;
    BSTR extra;
    LONG referenceKind; // 0 none, 4 the spot-map group, 5 a spot map
    LONG reference;
};

struct IXmlResultWriterBase : IUnknown
{
    virtual HRESULT Open(BSTR path, BSTR header, LONG* ok) = 0;
    virtual HRESULT WriteExperiment(XmlExperiment* record, LONG* id, LONG* ok) = 0;
    virtual HRESULT CloseExperiment(LONG* ok) = 0;
    virtual HRESULT AddFeatureType(XmlFeatureType* record, LONG* id, LONG* ok) = 0;
    virtual HRESULT EndFeatureTypes(LONG* ok) = 0;
    virtual HRESULT CloseSpotMapGroup(LONG* ok) = 0;
    virtual HRESULT WriteGelImage(XmlGelImage* record, LONG* id, LONG* ok) = 0;
    virtual HRESULT WriteSpot(Spot* record, LONG* id, LONG* ok) = 0;
    virtual HRESULT EndSpots(LONG* ok) = 0;
    virtual HRESULT WriteContour(Contour* record, LONG* id, LONG* ok) = 0;
    virtual HRESULT WriteSpotRatio(XmlSpotRatio* record, LONG* id, LONG* ok) = 0;
    virtual HRESULT EndSpotRatios(LONG* ok) = 0;
    virtual HRESULT WriteSpotRef(LONG spot, LONG* ok) = 0;
    virtual HRESULT EndSpotRefs(LONG* ok) = 0;
    virtual HRESULT CloseSpotSetList(LONG* ok) = 0;
    virtual HRESULT BeginFeature(XmlFeature* record, LONG* id, LONG* ok) = 0;
    virtual HRESULT CloseFeatureList(LONG* ok) = 0;
    virtual HRESULT AddFeatureValue(XmlFeatureValue* record, LONG* id, LONG* ok) = 0;
    virtual HRESULT EndFeature(LONG* ok) = 0;
};

struct IXmlResultWriter2 : IXmlResultWriterBase
{
    virtual HRESULT WriteSpotMap(XmlSpotMap* record, LONG* id, LONG* ok) = 0;
};

struct IXmlResultWriter3 : IXmlResultWriter2
{
    virtual HRESULT WriteSpotSet(SpotSet40* record, LONG* id, LONG* ok) = 0;
};

struct IXmlResultWriter : IXmlResultWriter3
{
    virtual HRESULT WriteSpotMapGroup(XmlSpotMapGroup* record, LONG* id, LONG* ok) = 0;
};
