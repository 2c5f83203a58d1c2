#pragma once

#include "base/Listener.h"
#include "base/NDynamicArray.h"
#include "base/NRuntimeInfo.h"
#include "base/QRect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Annotation;
class Gel;
class GelPane;
class NBigString;
class SpotsManager;

/// The ten measures of a peak: "Intensity", "Area", "Vol", "%Vol", "Saliency", "Vol Ratio",
/// "Slope", "RawOd", "RawMeanOd", "RawBackgroundOd".
class _SpotValueType
{
public:
    static constexpr int kCount = 10;
    static constexpr int kIntensity = 0;
    static constexpr int kArea = 1;
    static constexpr int kVol = 2;
    static constexpr int kPercentVol = 3;
    static constexpr int kSaliency = 4;
    static constexpr int kVolRatio = 5;
    static constexpr int kSlope = 6;
    static constexpr int kRawOd = 7;
    static constexpr int kRawMeanOd = 8;
    static constexpr int kRawBackgroundOd = 9;

    /// The name of measure kind 0..9, or of the derived kinds 11 "X", 12 "Y", 13 "RealValX",
    /// 14 "RealValY"; null for any other kind.
    [[nodiscard]] static const char* GetName(int kind);
};

/// The measures of one peak; a new record holds 0 except "RawOd", which holds -1.
class SpotValue : public _SpotValueType
{
public:
    SpotValue() { Reset(); }

    void Reset();
    [[nodiscard]] std::unique_ptr<SpotValue> Clone() const;
    [[nodiscard]] float Get(int index) const { return m_values[std::size_t(index)]; }
    void Set(int index, float value) { m_values[std::size_t(index)] = value; }

private:
    std::array<float, kCount> m_values{};
};

/// A scale and an offset, (1, 0) after Reset; Inverse(x) = (x - offset) / scale.
class FloatRange
{
public:
    void Reset()
    {
        m_scale = 1.0f;
        m_offset = 0.0f;
    }
    void Set(float scale, float offset)
    {
        m_scale = scale;
        m_offset = offset;
    }
    void Get(float& scale, float& offset) const
    {
        scale = m_scale;
        offset = m_offset;
    }
    /// 0 when the scale is 0.
    [[nodiscard]] float Inverse(float x) const
    {
        return m_scale == 0.0f ? 0.0f : (x - m_offset) / m_scale;
    }

private:
    float m_scale = 1.0f;
    float m_offset = 0.0f;
};

/// Reads the blank-separated integers of a peak's text lines, never past the text's end.
class SpotTextReader
{
public:
    explicit SpotTextReader(const char* text, int position = 0) : m_text(text), m_at(position) {}

    /// Skips blanks and tabs, then reads a decimal integer; false, position unchanged, when
    /// there is none or it does not fit 32 bits.
    [[nodiscard]] bool ReadInt(std::int32_t& out);
    /// Skips blanks and tabs, then reads a real; false, position unchanged, when there is none.
    [[nodiscard]] bool ReadReal(double& out);
    /// True when the next character after blanks and tabs ends the line or the text.
    [[nodiscard]] bool AtLineEnd() const;
    /// The most numbers the rest of the text can hold (each needs a digit and a separator).
    [[nodiscard]] int GetRemainingNumberRoom() const;
    [[nodiscard]] int GetPosition() const { return m_at; }
    [[nodiscard]] const char* GetText() const { return m_text; }

private:
    void SkipBlanks();

    const char* m_text;
    int m_at;
};

/// A peak of an MS-Run: an identified object at an image position with its measures, two
/// status flags, an enabled flag, a parent link and child peaks. Peaks are counted: the MS-Run,
/// undo records and others each hold a reference; peak sets observe them (Listener::Ptr).
class BaseSpot : public Listener::Target
{
public:
    using RuntimeClass = TRuntimeClass<BaseSpot>;
    static const NRuntimeInfo s_runtimeInfo;

    /// Kind bits (GetKind).
    static constexpr int kCharge = 1;
    static constexpr int kGroupedIsotope = 2;
    static constexpr int kLoneIsotope = 4;
    static constexpr int kTopLevelMask = kCharge | kLoneIsotope;

    /// Kinds of GetValue beyond the ten measures.
    static constexpr int kValueX = 11;
    static constexpr int kValueY = 12;
    static constexpr int kValueRealX = 13;
    static constexpr int kValueRealY = 14;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    /// Reference count 1, an identifier of the program-wide counter (999,999,999 first, then
    /// down), enabled, at (-1, -1).
    BaseSpot();
    BaseSpot(const BaseSpot&) = delete;
    BaseSpot& operator=(const BaseSpot&) = delete;
    /// Clears every observer; linked annotations let go of the peak.
    virtual ~BaseSpot();

    /// A copy for target (or no MS-Run); the base gives null.
    [[nodiscard]] virtual BaseSpot* Clone(Gel* target) const;
    /// The peak's rectangle; the base gives the empty rectangle.
    [[nodiscard]] virtual const QRect& GetBounds() const;
    virtual void SetPosition(int x, int y);
    [[nodiscard]] virtual bool IsInRegion(const QRect& region, bool byPosition) const;
    [[nodiscard]] virtual bool Contains(const QPoint& point, bool byPosition) const;
    /// Position, then SetMeasures from the source's "RawOd", "RawMeanOd", "RawBackgroundOd" and
    /// "Saliency".
    virtual void SetPositionAndMeasures(const QPoint& point, const BaseSpot& source);
    /// Moves the peak; the base ignores it.
    virtual void MoveBy(const QPoint& offset);
    /// Measure 0 (which = 0) or the volume in intensity units, through the MS-Run's intensity
    /// scale; the base gives 0.
    [[nodiscard]] virtual float GetCalibratedValue(int which) const;
    /// GetCalibratedValue(kind) through the MS-Run's normalisation (slope x measure + offset)
    /// when it has one; the base gives 0.
    [[nodiscard]] virtual float GetNormalizedValue(int kind) const;
    /// Recomputes the derived values and adds the peak's volume to total; the base does nothing.
    virtual void UpdateValue(float& total);
    /// The final total of UpdateValue; ignored by every kind.
    virtual void SetTotal(float total);
    /// Appends the peak's row of the peaks text; the base appends nothing.
    virtual void WriteRow(NBigString& text) const;
    /// Reads the rest of the peak's row after its code; memberIds gets the identifiers of the
    /// members a group names (null for none). The base succeeds without reading.
    virtual bool ReadRow(SpotTextReader& text, std::unique_ptr<NDynamicArray<int>>& memberIds);
    /// Appends the peak's values line; the base appends nothing.
    virtual void WriteValues(NBigString& text) const;
    /// Reads the values line after its identifier; the base succeeds without reading.
    virtual bool ReadValues(SpotTextReader& text, int dataVersion);
    /// 0 for the base; kCharge, kGroupedIsotope or kLoneIsotope for the kinds.
    [[nodiscard]] virtual int GetKind() const;
    /// Gives state to the peak's overlay in each pane that has one.
    virtual void SetOverlaysState(const NDynamicArray<GelPane*>& panes, int state);
    /// Shows (event 6) or hides (event 7) the peak's overlay in each of panes; other events do
    /// nothing.
    void SetVisibleIn(const NDynamicArray<GelPane*>& panes, int event);
    /// Appends child unless present and becomes its parent.
    virtual void AddChild(BaseSpot* child);
    /// Removes child and clears its parent; -1 when it is no child, else its former index.
    virtual int RemoveChild(BaseSpot* child);
    /// Whether more than one child remains without those of without (null: none).
    [[nodiscard]] virtual bool KeepsChildrenWithout(const NDynamicArray<BaseSpot*>* without,
                                                    bool any) const;

    // Values.
    /// Measures 0..9, 11 x, 12 y, 13 and 14 the axis values of the position; -1 otherwise.
    [[nodiscard]] float GetValue(int kind) const;
    /// "Intensity" and "RawOd" = a; "Vol" and "RawMeanOd" = b; "RawBackgroundOd" = min(a, b,
    /// c); "%Vol" = 0; "Saliency" = d.
    void SetMeasures(float a, float b, float c, float d);
    [[nodiscard]] SpotValue& GetValues() { return m_values; }
    [[nodiscard]] const SpotValue& GetValues() const { return m_values; }
    [[nodiscard]] std::int32_t GetArea() const { return m_area; }
    void SetArea(std::int32_t area) { m_area = area; }

    // Identity and links.
    [[nodiscard]] std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }
    [[nodiscard]] Gel* GetGel() const { return m_gel; }
    void SetGel(Gel* gel) { m_gel = gel; }
    [[nodiscard]] int GetX() const { return m_x; }
    [[nodiscard]] int GetY() const { return m_y; }
    [[nodiscard]] QPoint GetPosition() const { return QPoint(m_x, m_y); }
    [[nodiscard]] bool IsEnabled() const { return m_enabled; }
    /// Sets the flag; a change sets the modified flag of the MS-Run's peaks.
    void SetEnabled(bool enabled);
    [[nodiscard]] BaseSpot* GetParent() const { return m_parent; }
    /// Without touching the parent's children; null also clears the second status.
    void SetParent(BaseSpot* parent);
    [[nodiscard]] const NDynamicArray<BaseSpot*>& GetChildren() const { return m_children; }
    [[nodiscard]] std::uint8_t GetFirstStatus() const { return m_firstStatus; }
    [[nodiscard]] std::uint8_t GetSecondStatus() const { return m_secondStatus; }
    void SetFirstStatus(bool on)
    {
        m_firstStatus = on ? 1 : 0;
        DisplayChanged();
    }
    void SetSecondStatus(bool on)
    {
        m_secondStatus = on ? 1 : 0;
        DisplayChanged();
    }
    /// The position in the MS-Run's peak list (indexing it first when it changed); -1 outside.
    [[nodiscard]] int GetIndex() const;
    /// The position as last numbered, for a caller that has just had the list indexed.
    [[nodiscard]] int GetNumberedIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    /// Copies identifier, owner (gel), enabled flag, position, measures and area; with gel, the
    /// parent and children are looked up again there by identifier; then the status flags.
    void CopyFrom(Gel* gel, const BaseSpot& source);

    // Lifetime.
    void AddRef() { ++m_refCount; }
    [[nodiscard]] int GetRefCount() const { return m_refCount; }
    /// Drops one reference; destroys the peak at 0.
    void Release();
    /// Puts a peak back (undo): observers see it again, one more reference, and when enabled
    /// the peaks of its MS-Run and their enabled states count as changed.
    void Attach();
    /// Detaches the peak from its parent, children and MS-Run and drops one reference.
    void Delete();
    /// Delete, the links to the parent and children kept: for a peak that leaves its MS-Run
    /// together with every peak it is linked to.
    void SetAside();
    /// What Delete does to the links: the peak leaves its parent and lets its children go.
    void CutLinks();

    // Annotations linked to the peak (not owned), in the order they were linked.
    [[nodiscard]] const std::vector<Annotation*>& GetLinkedAnnotations() const
    {
        return m_annotations;
    }
    void AddLinkedAnnotation(Annotation* annotation);
    /// Its former position; -1 when it was not linked.
    int RemoveLinkedAnnotation(Annotation* annotation);
    using AnnotationUnlinker = void (*)(Annotation& annotation);
    /// What Delete and the destructor call on each linked annotation so that it lets go of the
    /// peak; the annotation library installs it. Answers the one it replaces.
    static AnnotationUnlinker InstallAnnotationUnlinker(AnnotationUnlinker unlinker);

    // Traversals (CollectLinkedSpots).
    [[nodiscard]] int GetVisitStamp() const { return m_visitStamp; }
    void SetVisitStamp(int stamp) { m_visitStamp = stamp; }

    /// The program-wide count of geometry changes: any change of a peak's position or shape
    /// advances it, so that spatial indexes know when to rebuild.
    [[nodiscard]] static std::uint64_t GetGeometryEpoch();
    /// The program-wide count of changes to what peaks look like: geometry, the enabled and
    /// status flags, parents, a group's charge and members; kept drawings of peaks are stale
    /// when it moves.
    [[nodiscard]] static std::uint64_t GetDisplayEpoch();

protected:
    /// Every linked annotation lets go of the peak, the last first.
    void UnlinkAnnotations();
    /// A peak's position or shape changed.
    static void GeometryChanged();
    /// Something a peak's drawing shows changed.
    static void DisplayChanged();
    void SetPositionFields(int x, int y)
    {
        m_x = x;
        m_y = y;
        GeometryChanged();
    }
    /// The manager of the owning MS-Run, or null.
    [[nodiscard]] SpotsManager* GetManager() const;
    /// The row's trailing status flags: none (0, 0) at the line's end, else two integers.
    bool ReadStatus(SpotTextReader& text);
    void WriteStatus(NBigString& text) const;
    NDynamicArray<BaseSpot*>& Children() { return m_children; }
    /// Removes every child, leaving the peak as RemoveChild of each, from the last, would.
    virtual void RemoveAllChildren();

private:
    /// The rest of Delete once annotations and links are dealt with.
    void SetAsideLinked();

    int m_refCount = 1;
    int m_index = -1;
    int m_visitStamp;
    std::int32_t m_id;
    Gel* m_gel = nullptr; // not owned
    bool m_enabled = true;
    int m_x = -1;
    int m_y = -1;
    std::int32_t m_area = 0;
    SpotValue m_values;
    NDynamicArray<BaseSpot*> m_children; // not owned
    BaseSpot* m_parent = nullptr;        // not owned
    std::uint8_t m_firstStatus = 0;
    std::uint8_t m_secondStatus = 0;
    std::vector<Annotation*> m_annotations; // not owned
};

/// A lasting reference to a peak: its MS-Run's file identity and the peak's identifier.
struct SpotID
{
    SpotID() = default;
    /// From a peak and its MS-Run (none: entry 0).
    explicit SpotID(const BaseSpot& spot);

    std::int32_t fileIndex = 0;
    std::int32_t kind = 0;
    std::uint8_t status[2] = {0, 0};
    std::int32_t spotId = 0;
};

/// The epoch that CollectLinkedSpots stamps visited peaks with; advanced per traversal.
[[nodiscard]] int NextSpotVisitEpoch();

/// Appends value in decimal followed by one blank, as every field of the peaks text is.
void AppendSpotField(NBigString& text, std::int64_t value);
