/*
 * Turns one run's 16-bit image into a height field with peak outlines, keeps it as an OpenGL
 * display list and draws it with axes and a text legend. The constructor prepares all geometry
 * without OpenGL; BuildList then compiles it, and DrawInFrame replays that list under the current
 * view, so a changed view needs no new list. Picking goes the other way, from a pane pixel to a
 * surface point to a run point, and feeds the choice of focus. Names, peaks, selection and cursor
 * text come from the owner, held by reference, which must outlive the object. BuildList and
 * DrawInFrame expect a current context, while ProjectPlane makes it current itself.
 */
#include "view3d/RenderImage3D_Image.h"

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NNumberStr.h"
#include "base/NRuntimeInfo.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "numeric/NChainCode.h"
#include "view3d/RenderImage3D.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

void ImageView3D::Apply(const RenderImage3D& scene) const
{
    const int sceneHeight = scene.viewport.bottom - scene.viewport.top + 1;
    // OpenGL measures the viewport from the bottom edge, the view from the top. In a scene 500
    // pixels high, a view with y 0 and height 250 gets the lower edge 500 - 0 - 250 = 250, the
    // upper half.
    glViewport(x, sceneHeight - y - height, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    scene.SetProjection(*this);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    scene.SetModelView(*this);
}

Point3D ImageView3D::GetScale(const RenderImage3D& scene) const
{
    const Point3D& zoom = scene.GetZoom();
    return Point3D(scale.x * zoom.x, scale.y * zoom.y, scale.z * zoom.z);
}

bool RenderImage3D_Image::IsUsable(const QRect& region, const NImage<std::uint16_t>& image)
{
    // The region's edges are inclusive, so a difference of 1 already means two columns or rows.
    return region.right - region.left >= 1 && region.bottom - region.top >= 1 &&
           image.GetWidth() >= 2 && image.GetHeight() >= 2;
}

RenderImage3D_Image::RenderImage3D_Image(Owner& owner, const QRect& region,
                                         std::unique_ptr<NImage<std::uint16_t>> image,
                                         int palette)
    : m_owner(owner), m_image(std::move(image))
{
    m_map.region = region;
    m_map.width = m_image->GetWidth();
    m_map.height = m_image->GetHeight();
    m_heightField = std::make_unique<Image3D>();
    // The range has to be computed first, because the third argument of SetScale is read from it.
    m_heightField->ComputeRange(*m_image);
    m_heightField->SetScale(
        m_map.width, m_map.height,
        int(std::uint16_t(m_heightField->GetMaximum() - m_heightField->GetMinimum())));
    m_heightField->Build(*m_image);
    // Asks the owner for its MS-Run and overlays, so the owner must be able to answer while this
    // constructor runs. It also needs m_map and the height field filled in above.
    BuildOverlays();
    // Inclusive edges again: for columns 10 to 19 the focus is 10 + 10 / 2 = 15.
    SetFocus(QPoint(region.left + (region.right - region.left + 1) / 2,
                    region.top + (region.bottom - region.top + 1) / 2));
    // The copied mapping brings its own palette and inversion, so both are overridden after
    // Assign, not before.
    mapping.Assign(owner.GetContrastMapping());
    mapping.colorTable = palette;
    mapping.invert = false;
}

RenderImage3D_Image::~RenderImage3D_Image()
{
    DeleteLists();
}

// Works on whichever context is current and makes none current itself. The glIsList checks skip
// ids that the context does not know as lists.
void RenderImage3D_Image::DeleteLists()
{
    // Lists exist only once a context was current for the scene.
    if (RenderImage3D::GetCurrentScene() == nullptr)
        return;
    if (m_list != 0 && glIsList(m_list))
        glDeleteLists(m_list, 1);
    if (m_pickList != 0 && glIsList(m_pickList))
        glDeleteLists(m_pickList, 1);
    m_list = 0;
    m_pickList = 0;
}

// The pixel is clamped before the lookup, unlike in RunToPoint3D, which converts the position as
// it comes.
float RenderImage3D_Image::ValueAt(const QPoint& run) const
{
    return m_heightField->ValueAt(m_heightField->ClampPixel(RunToPixel(run)));
}

Point3D RenderImage3D_Image::RunToPoint3D(const QPoint& run) const
{
    return m_heightField->PixelToPoint(RunToPixel(run));
}

QPoint RenderImage3D_Image::ToRunPoint(const Point3D& point) const
{
    return PixelToRun(m_heightField->PointToPixel(point));
}

void RenderImage3D_Image::SetFocus(const QPoint& run)
{
    const Point3D p = RunToPoint3D(run);
    // Only the position in the plane is taken; height 0 keeps the focus on the base plane whatever
    // the surface does there.
    view.focus = Point3D(p.x, 0.0f, p.z);
}

// Returns whether the position changed. The initial (-32000, -32000) doubles as the mark for a
// pointer outside the run, which GetLegendLines tests.
bool RenderImage3D_Image::SetMousePosition(const QPoint& run)
{
    if (run == mousePosition)
        return false;
    mousePosition = run;
    return true;
}

bool RenderImage3D_Image::PickPoint(RenderImage3D& scene, const QPoint& panePoint, Point3D& point)
{
    return m_heightField->Pick(*this, scene, panePoint, point);
}

bool RenderImage3D_Image::PickRunPoint(RenderImage3D& scene, const QPoint& panePoint,
                                       QPoint& runPoint)
{
    Point3D point;
    if (!PickPoint(scene, panePoint, point))
        return false;
    runPoint = ToRunPoint(point);
    return true;
}

void RenderImage3D_Image::FocusOnSelectedPeaks(RenderImage3D& scene)
{
    std::vector<const BaseSpotOverlay*> selected;
    // A charge with three or more isotopes stands in m_overlays once per connecting line, so one
    // selected charge can yield several equal entries. They then go through the distance search,
    // which ends at the same peak.
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it)
        if (m_owner.IsSelected(**it))
            selected.push_back(*it);
    if (selected.empty())
        return;
    if (selected.size() == 1)
    {
        SetFocus(m_owner.GetPeakPosition(*selected.front()));
        return;
    }
    // PickRunPoint writes target only on a hit; otherwise the distances are measured from run
    // point (0, 0).
    QPoint target(0, 0);
    (void)PickRunPoint(scene, QPoint(view.x + view.width / 2, view.y + view.height / 2), target);
    const BaseSpotOverlay* nearest = nullptr;
    // Distances stay squared, so this limit is about 31,600 pixels. If no selected peak is nearer,
    // nearest stays null and the focus is left alone. On a tie the first one in selected wins.
    float best = 1e9f;
    for (const BaseSpotOverlay* overlay : selected)
    {
        const QPoint p = m_owner.GetPeakPosition(*overlay);
        const float dx = float(p.x) - float(target.x);
        const float dy = float(p.y) - float(target.y);
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            nearest = overlay;
        }
    }
    if (nearest != nullptr)
        SetFocus(m_owner.GetPeakPosition(*nearest));
}

void RenderImage3D_Image::BuildOverlays()
{
    // The old outlines and m_overlays are dropped together, before the early return, so a run
    // without peaks ends up with neither.
    m_heightField->ResetOverlays(QPoint(m_heightField->GetWidth(), m_heightField->GetHeight()));
    m_overlays.clear();
    Gel* gel = m_owner.GetGel();
    if (gel == nullptr || gel->GetSpotsManager() == nullptr)
        return;
    NDynamicArray<BaseSpot*> peaks;
    (void)gel->GetSpotsManager()->GetSpotsInRegion(m_map.region, false, peaks);
    for (int i = peaks.GetCount() - 1; i >= 0; --i)
    {
        BaseSpot* peak = peaks[i];
        const int kind = peak->GetKind();
        if (kind == BaseSpot::kCharge)
            AddChargeShape(*CheckedRuntimeCast<Charge>(peak));
        else if (kind == BaseSpot::kGroupedIsotope || kind == BaseSpot::kLoneIsotope)
            AddIsotopeShape(*CheckedRuntimeCast<Isotope>(peak));
    }
}

void RenderImage3D_Image::AddIsotopeShape(BaseSpot& peak)
{
    AddShape(peak, NChainCode(peak.GetBounds()));
}

// Joins neighbouring isotopes of a charge by horizontal lines on its centre row, n - 1 lines for n
// isotopes; a single isotope has nothing to join.
void RenderImage3D_Image::AddChargeShape(Charge& charge)
{
    const NDynamicArray<BaseSpot*>& isotopes = charge.GetChildren();
    const int n = isotopes.GetCount();
    if (n < 2)
        return;
    const int y = charge.CentreRow();
    for (int k = n - 1; k >= 1; --k)
    {
        const int a = isotopes[k - 1]->GetBounds().right;
        const int b = isotopes[k]->GetBounds().left;
        NChainCode chain;
        // The line runs out and back, so the chain closes without enclosing an area. With one
        // isotope ending at column 20 and the next starting at 26, it goes 20, 26, 20.
        chain.SetStart(QPoint(a, y), 3);
        chain.LineTo(QPoint(b, y));
        chain.LineTo(QPoint(a, y));
        AddShape(charge, chain);
    }
}

void RenderImage3D_Image::AddShape(BaseSpot& peak, const NChainCode& chain)
{
    // Peaks without an overlay in the MS-Run's pane get no outline. The stored pointers are not
    // owned, and the same overlay may be added repeatedly.
    const BaseSpotOverlay* overlay = m_owner.GetSpotOverlay(peak);
    if (overlay == nullptr)
        return;
    m_heightField->AddOutline(m_map, overlay, peak.GetPosition(), chain);
    m_overlays.push_back(overlay);
}

void RenderImage3D_Image::BuildList(RenderImage3D& scene, bool transparent)
{
    // View and lights are set before glNewList, so these calls are not recorded in the list;
    // DrawInFrame sets them anew before each replay.
    view.Apply(scene);
    scene.ApplyLights();
    if (m_list != 0 && glIsList(m_list))
        glDeleteLists(m_list, 1);
    if (m_pickList != 0 && glIsList(m_pickList))
        glDeleteLists(m_pickList, 1);
    // The pick list belongs to the geometry being replaced, so its id is cleared along with it.
    m_pickList = 0;
    m_list = glGenLists(1);
    glNewList(m_list, GL_COMPILE);
    m_heightField->Draw(scene, *m_image, mapping, transparent);
    glEndList();
    ++scene.m_buildCount;
}

void RenderImage3D_Image::DrawInFrame(RenderImage3D& scene, bool noOverlays)
{
    view.Apply(scene);
    scene.ApplyLights();
    glCallList(m_list);
    if (!noOverlays)
    {
        DrawAxes(scene);
        DrawLegend(scene);
    }
    // glGetError reports what has been recorded since it was last asked, so an error raised by an
    // earlier OpenGL call can also surface here.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
    {
        const char* text = reinterpret_cast<const char*>(gluErrorString(error));
        NString message("OpenGL: ");
        message.Append(NString(text != nullptr ? text : ""));
        ShowMessage(nullptr, NMessageKind::Error, NString("Drawing 3D"), message, NString(), -1);
        throw QAssertException();
    }
}

QRect RenderImage3D_Image::ProjectPlane(RenderImage3D& scene) const
{
    if (!scene.MakeCurrent())
        return QRect(0, 0, -1, -1);
    // Sets the viewport and matrices that are read back below, and leaves them set for this run.
    view.Apply(scene);
    double model[16], projection[16];
    int viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int sceneHeight = scene.viewport.bottom - scene.viewport.top + 1;
    const QRect& region = m_map.region;
    QRect plane(0, 0, -1, -1);
    for (const QPoint& corner :
         {QPoint(region.left, region.top), QPoint(region.right, region.top),
          QPoint(region.left, region.bottom), QPoint(region.right, region.bottom)})
    {
        const Point3D p = RunToPoint3D(corner);
        double x = 0.0, y = 0.0, z = 0.0;
        // Height-field z runs against the drawn z, hence 1 - z: a corner at z 0 is projected from
        // 1. Height 0 places it on the base plane.
        if (gluProject(p.x, 0.0, 1.0 - p.z, model, projection, viewport, &x, &y, &z) != GL_TRUE)
            return QRect(0, 0, -1, -1);
        // gluProject counts rows from the bottom. In a scene 500 pixels high, window row 0 becomes
        // pane row 499.
        const QPoint at(int(std::lround(x)), sceneHeight - 1 - int(std::lround(y)));
        // The first corner replaces the empty rectangle, so that its placeholder origin (0, 0) is
        // not included in the result.
        if (plane.IsEmpty())
            plane = QRect(at.x, at.y, at.x, at.y);
        else
            plane.Include(at);
    }
    return plane;
}

void RenderImage3D_Image::DrawAxes(const RenderImage3D& scene) const
{
    if (!scene.showAxes)
        return;
    // Saves the lighting state and the list base. Line stipple is in neither group, so it is
    // switched off by hand at the end.
    glPushAttrib(GL_LIGHTING_BIT | GL_LIST_BIT);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The axes ignore the model-view matrix set by view.Apply and are placed by its projection
    // alone.
    glLoadIdentity();
    glTranslatef(0.0f, 0.01f, 0.0f);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(2, 0x3F3F);
    glLineWidth(2.0f);
    struct Axis
    {
        float colour[3];
        float from[3];
        float to[3];
    };
    // The run's Y axis is drawn towards negative OpenGL z and its Z axis, the intensity, along
    // OpenGL y. The fourth entry extends that vertical axis below the plane.
    static constexpr Axis kAxes[] = {{{1.0f, 0.1f, 1.0f}, {-0.1f, 0, 0}, {1, 0, 0}},
                                     {{0.6f, 0.1f, 0.6f}, {0, 0, 0.1f}, {0, 0, -1}},
                                     {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}},
                                     {{0.7f, 0.7f, 0.8f}, {0, -1, 0}, {0, 0, 0}}};
    // The null label also guards kLabelAt, which has only three rows for the four axes.
    static constexpr const char* kLabels[] = {"X", "Y", "Z", nullptr};
    static constexpr float kLabelAt[][3] = {{1.03f, 0, 0}, {0, 0, -1.03f}, {0, 1.03f, 0}};
    const bool text = scene.fontBase != 0 && glIsList(scene.fontBase);
    if (text)
        glListBase(scene.fontBase);
    for (int k = 0; k < 4; ++k)
    {
        const Axis& axis = kAxes[k];
        glColor3fv(axis.colour);
        glBegin(GL_LINES);
        glVertex3fv(axis.from);
        glVertex3fv(axis.to);
        glEnd();
        if (text && kLabels[k] != nullptr)
            RenderImage3D::DrawText3D(kLabels[k], kLabelAt[k][0], kLabelAt[k][1],
                                      kLabelAt[k][2]);
    }
    glDisable(GL_LINE_STIPPLE);
    glPopMatrix();
    glPopAttrib();
}

void RenderImage3D_Image::DrawLegend(const RenderImage3D& scene) const
{
    if (scene.fontBase == 0 || !glIsList(scene.fontBase))
        return;
    glPushAttrib(GL_LIGHTING_BIT | GL_LIST_BIT);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Moves the origin to the viewport's top left corner and makes one unit half a pixel, with y
    // negative downwards. In a view 500 wide, x = 10 lands at -1 + 10 / 500 = -0.98, 5 pixels from
    // the left. The text's z of -1 is the near plane under these identity projections.
    glTranslatef(-1.0f, 1.0f, 0.0f);
    glScalef(1.0f / float(view.width), 1.0f / float(view.height), 1.0f);
    glListBase(scene.fontBase);

    // Places in half pixels, laid out for a 13-pixel line and moved apart for taller text.
    const float line = float(std::max(RenderImage3D::GetTextHeight(), 13));
    const float nameStep = 2.0f * line + 4.0f;
    const float lineStep = 2.0f * line + 1.0f;
    const float g = scene.HasFocus() ? 0.2f : 0.4f;
    glColor4f(g, g, g, 1.0f);
    RenderImage3D::DrawText3D(RenderImage3D::ToGlyphCodes(m_owner.GetName()), 10.0f, -nameStep,
                              -1.0f);
    // The second name appears only if the reference is a different run from the scene's current
    // one, in the tint lightened by 0.2.
    if (scene.transparentMode && scene.referenceImage != nullptr &&
        scene.referenceImage != scene.currentImage)
    {
        float tint[4];
        scene.GetTint(tint);
        glColor4f(tint[0] + 0.2f, tint[1] + 0.2f, tint[2] + 0.2f, tint[3] + 0.2f);
        RenderImage3D::DrawText3D(
            RenderImage3D::ToGlyphCodes(scene.referenceImage->GetOwner().GetName()), 10.0f,
            -2.0f * nameStep, -1.0f);
    }
    std::vector<std::string> left;
    std::vector<std::string> right;
    GetLegendLines(scene, left, right);
    glColor4f(g, g, g, 1.0f);
    // Baseline of the lowest line; later lines are added upwards. With height 400 and a 13-pixel
    // line it is -(800 - 15) = -785, 7.5 pixels above the lower edge.
    const float bottom = -(2.0f * float(view.height) - (line + 2.0f));
    for (std::size_t k = 0; k < left.size(); ++k)
        RenderImage3D::DrawText3D(left[k], 10.0f, bottom + lineStep * float(k), -1.0f);
    const float edge = 2.0f * float(view.width) - 3.0f;
    for (std::size_t k = 0; k < right.size(); ++k)
        RenderImage3D::DrawText3D(right[k],
                                  edge - 2.0f * float(RenderImage3D::GetGlyphWidth(right[k])),
                                  bottom + lineStep * float(k), -1.0f);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void RenderImage3D_Image::GetLegendLines(const RenderImage3D& scene,
                                         std::vector<std::string>& left,
                                         std::vector<std::string>& right) const
{
    left.clear();
    right.clear();
    if (!m_owner.ShowsCoordinates())
        return;
    const double range = m_owner.GetIntensityRange();
    // A run without intensity range shows 0 instead of dividing by zero. With a common range of
    // 2000, a y scale of 1.5 and a run range of 3000, the result is 100 %.
    const double contrast =
        range > 0.0 ? m_owner.GetMaxRange() * view.scale.y * 100.0 / range : 0.0;
    float azimuth = 0.0f, elevation = 0.0f;
    scene.GetViewAngles(azimuth, elevation);
    // The remainder keeps the sign of the angle, so negatives are lifted first and values above
    // 180 are then folded back: -190 becomes 170, 181 becomes -179, and 180 stays.
    int rotation = int(std::lround(azimuth)) % 360;
    if (rotation < 0)
        rotation += 360;
    if (rotation > 180)
        rotation -= 360;
    const auto line = [](const char* head, const NBaseString& value, const char* tail)
    {
        NString text(head);
        text.Append(value);
        text.Append(NString(tail));
        return RenderImage3D::ToGlyphCodes(text);
    };
    // The tail \xC2\xB0 is the degree sign in UTF-8, which ToGlyphCodes turns into its single
    // Latin-1 byte.
    left = {line("contrast ", NNumberStr(contrast, 2, 3), "%"),
            line("zoom ", NNumberStr(double(scene.GetZoom().x) * 100.0, 2, 3), "%"),
            line("rot ", NNumberStr(rotation, 0), "\xC2\xB0"),
            line("up ", NNumberStr(int(std::lround(elevation)), 0), "\xC2\xB0")};
    if (mousePosition == QPoint(-32000, -32000))
        right.push_back("outside");
    else
    {
        NString lines[3];
        m_owner.GetCursorInfo(mousePosition, lines);
        // Columns are filled from the bottom up, so the lines go in reversed to read downwards in
        // their own order, with "mouse" added last as the heading.
        for (int k = 2; k >= 0; --k)
            right.push_back(RenderImage3D::ToGlyphCodes(lines[k]));
    }
    right.push_back("mouse");
}
