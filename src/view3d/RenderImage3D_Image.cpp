#include "view3d/RenderImage3D_Image.h"

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NRuntimeInfo.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "numeric/NChainCode.h"
#include "view3d/RenderImage3D.h"

#include <GL/gl.h>
#include <GL/glu.h>

void ImageView3D::Apply(const RenderImage3D& scene) const
{
    const int sceneHeight = scene.viewport.bottom - scene.viewport.top + 1;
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
    m_heightField->ComputeRange(*m_image);
    m_heightField->SetScale(
        m_map.width, m_map.height,
        int(std::uint16_t(m_heightField->GetMaximum() - m_heightField->GetMinimum())));
    m_heightField->Build(*m_image);
    BuildOverlays();
    SetFocus(QPoint(region.left + (region.right - region.left + 1) / 2,
                    region.top + (region.bottom - region.top + 1) / 2));
    mapping.Assign(owner.GetContrastMapping());
    mapping.colorTable = palette;
    mapping.invert = false;
}

RenderImage3D_Image::~RenderImage3D_Image()
{
    DeleteLists();
}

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
    view.focus = Point3D(p.x, 0.0f, p.z);
}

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

void RenderImage3D_Image::BuildOverlays()
{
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
        chain.SetStart(QPoint(a, y), 3);
        chain.LineTo(QPoint(b, y));
        chain.LineTo(QPoint(a, y));
        AddShape(charge, chain);
    }
}

void RenderImage3D_Image::AddShape(BaseSpot& peak, const NChainCode& chain)
{
    const BaseSpotOverlay* overlay = m_owner.GetSpotOverlay(peak);
    if (overlay == nullptr)
        return;
    m_heightField->AddOutline(m_map, overlay, peak.GetPosition(), chain);
    m_overlays.push_back(overlay);
}

void RenderImage3D_Image::BuildList(RenderImage3D& scene, bool transparent)
{
    view.Apply(scene);
    scene.ApplyLights();
    if (m_list != 0 && glIsList(m_list))
        glDeleteLists(m_list, 1);
    if (m_pickList != 0 && glIsList(m_pickList))
        glDeleteLists(m_pickList, 1);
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
        DrawAxes(scene);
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

void RenderImage3D_Image::DrawAxes(const RenderImage3D& scene) const
{
    if (!scene.showAxes)
        return;
    glPushAttrib(GL_LIGHTING_BIT | GL_LIST_BIT);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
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
    static constexpr Axis kAxes[] = {{{1.0f, 0.1f, 1.0f}, {-0.1f, 0, 0}, {1, 0, 0}},
                                     {{0.6f, 0.1f, 0.6f}, {0, 0, 0.1f}, {0, 0, -1}},
                                     {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}},
                                     {{0.7f, 0.7f, 0.8f}, {0, -1, 0}, {0, 0, 0}}};
    glBegin(GL_LINES);
    for (const Axis& axis : kAxes)
    {
        glColor3fv(axis.colour);
        glVertex3fv(axis.from);
        glVertex3fv(axis.to);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glPopMatrix();
    glPopAttrib();
}
