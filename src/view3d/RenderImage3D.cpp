/*
 * Draws a scene of 3D images through OpenGL on one surface and maps window points back to points
 * in the images. Many setters only store a value and mark the scene dirty; the next Frame then
 * rebuilds the images' display lists and the depth range before it draws. MakeCurrent has to
 * succeed before any drawing: it selects the context, keeps the glyph lists up to date and applies
 * the scene's fixed state if another scene was current. The current scene, the alpha check and the
 * glyph lists are shared by the whole program, while a lock guards each scene's view angles.
 */
#include "view3d/RenderImage3D.h"

#include "native/QPixmap.h"
#include "platform/SystemServices.h"
#include "ui/DesktopText.h"
#include "ui/QFont.h"
#include "view/QDrawContext.h"
#include "view/QGLSurface.h"
#include "view3d/RenderImage3D_Image.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// The scene whose fixed state was applied last. It owns nothing and is null after
// ForgetCurrentScene or when that scene is destroyed.
RenderImage3D* s_currentScene = nullptr;
bool s_hasAlpha = false;
bool s_alphaChecked = false;
unsigned s_fontBase = 0;          // glyph lists of the shared context
std::array<int, 256> s_glyphWidths{}; // their advances
int s_fontHeight = 0;                 // their cell height in pixels
/// The cell of the lists without a desktop font: the 8-point sans serif face at 96 dpi.
constexpr int kDefaultTextHeight = 13;

/// Text in the scene is as large as the desktop's normal text, never smaller than the default.
int WantedTextHeight()
{
    return std::max(GetDesktopTextHeight(), kDefaultTextHeight);
}

constexpr float kTints[6][3] = {{0.8f, 0.5f, 0.5f}, {0.5f, 0.8f, 0.5f}, {0.5f, 0.8f, 0.8f},
                                {0.8f, 0.8f, 0.5f}, {0.8f, 0.5f, 0.8f}, {0.0f, 0.0f, 0.0f}};
} // namespace

void Material3D::Set(float ambient, float diffuse, float specular, float shininess)
{
    // Keeping shininess in 0..1 keeps the exponent from Get within 0..128, the range OpenGL
    // accepts.
    this->ambient = std::clamp(ambient, 0.0f, 1.0f);
    this->diffuse = std::clamp(diffuse, 0.0f, 1.0f);
    this->specular = std::clamp(specular, 0.0f, 1.0f);
    this->shininess = std::clamp(shininess, 0.0f, 1.0f);
}

void Material3D::Get(float ambientRGBA[4], float diffuseRGBA[4], float specularRGBA[4],
                     float& exponent) const
{
    // Each term is a grey: ambient 0.2 gives (0.2, 0.2, 0.2, 1). A shininess of 0.5 gives the
    // exponent 64.
    for (int i = 0; i < 3; ++i)
    {
        ambientRGBA[i] = ambient;
        diffuseRGBA[i] = diffuse;
        specularRGBA[i] = specular;
    }
    ambientRGBA[3] = diffuseRGBA[3] = specularRGBA[3] = 1.0f;
    exponent = shininess * 128.0f;
}

RenderImage3D::RenderImage3D(QGLSurface* surface) : m_surface(surface)
{
    const int scheme = GetThemeColorScheme();
    // Schemes 2 and 3 take rows 1 and 2; any other value falls back to row 0, so the index stays
    // in range.
    const int* rgb = kBackgrounds[scheme >= 2 && scheme <= 3 ? scheme - 1 : 0];
    background = Color3D{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
    SetViewAngles(25.0f, 45.0f);
}

RenderImage3D::~RenderImage3D()
{
    // The runs delete their lists in the shared context, which must be current for it.
    if (s_currentScene != this && !m_images.empty() && m_stateMade)
        (void)MakeCurrent();
    m_images.clear();
    // A pointer left behind could match a later scene created at the same address, which would
    // then skip its ApplyState.
    if (s_currentScene == this)
        s_currentScene = nullptr;
}

RenderImage3D* RenderImage3D::GetCurrentScene()
{
    return s_currentScene;
}

void RenderImage3D::ForgetCurrentScene()
{
    // The next MakeCurrent then applies the full state again, even for the scene that was current.
    // Until that happens Frame returns without drawing.
    s_currentScene = nullptr;
}

bool RenderImage3D::HasAlpha()
{
    return s_hasAlpha;
}

void RenderImage3D::AddImage(std::unique_ptr<RenderImage3D_Image> image)
{
    // The scene takes ownership. The order counts when the images are not stacked: Frame draws and
    // ImageAt searches from the last one added to the first.
    m_images.push_back(std::move(image));
}

void RenderImage3D::RemoveAllImages()
{
    if (s_currentScene != this && !m_images.empty() && m_stateMade)
        (void)MakeCurrent();
    m_images.clear();
    // These do not own their images, so after the clear they could point to destroyed ones.
    currentImage = referenceImage = nullptr;
}

void RenderImage3D::SetShowGrid(bool show)
{
    showGrid = show;
    dirty = true;
}

void RenderImage3D::SetSmooth(bool smooth)
{
    this->smooth = smooth;
    // The shade model belongs to the context, so it is set at once only for the current scene; any
    // other scene gets it from ApplyState when it becomes current.
    if (s_currentScene == this)
        glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
}

void RenderImage3D::SetWireframe(bool wireframe)
{
    this->wireframe = wireframe;
    dirty = true;
}

void RenderImage3D::SetPixels(bool pixels)
{
    this->pixels = pixels;
    dirty = true;
}

void RenderImage3D::SetPeakShape(int shape)
{
    peakShape = shape;
    dirty = true;
}

void RenderImage3D::SetTransparentMode(bool on)
{
    transparentMode = on;
    dirty = true;
}

void RenderImage3D::SetTransparencyColor(int index)
{
    transparencyColour = index;
    dirty = true;
}

void RenderImage3D::SetTransparency(float alpha)
{
    transparency = alpha;
    dirty = true;
}

void RenderImage3D::SetReferenceImage(RenderImage3D_Image* image)
{
    referenceImage = image;
    dirty = true;
}

void RenderImage3D::SetPalette(int index)
{
    for (const auto& image : m_images)
    {
        image->mapping.colorTable = index;
        image->mapping.invert = false;
    }
    dirty = true;
}

void RenderImage3D::SetAmbientLight(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    ambientLight = Color3D{red / 255.0f, green / 255.0f, blue / 255.0f};
}

void RenderImage3D::AddLight(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                             float azimuth, float elevation, bool directional, float cutoff)
{
    // Once the array is full, further lights are ignored.
    if (m_lightCount >= int(m_lights.size()))
        return;
    Light3D& light = m_lights[std::size_t(m_lightCount++)];
    // The quarter turn puts azimuth 0 on the z axis: cosine 0, sine 1. ApplyLights builds the
    // position from these two values.
    const double a = (double(azimuth) + 90.0) * M_PI / 180.0;
    light.azimuthCos = float(std::cos(a));
    light.azimuthSin = float(std::sin(a));
    // An elevation outside -90..90 asks for a light that follows the view. kUndefined marks it,
    // and ApplyLights then puts in the view's own elevation.
    if (elevation >= -90.0f && elevation <= 90.0f)
    {
        light.elevationCos = float(std::cos(elevation * M_PI / 180.0));
        light.elevationSin = float(std::sin(elevation * M_PI / 180.0));
    }
    else
        light.elevationCos = light.elevationSin = Point3D::kUndefined;
    light.colour = Color3D{red / 255.0f, green / 255.0f, blue / 255.0f};
    light.directional = directional ? 1 : 0;
    light.cutoff = cutoff;
}

void RenderImage3D::SetViewAngles(float azimuth, float elevation)
{
    const double a = double(azimuth) * M_PI / 180.0;
    const double e = double(elevation) * M_PI / 180.0;
    const float as = float(std::sin(a));
    const float ac = float(std::cos(a));
    const float es = float(std::sin(e));
    const float ec = float(std::cos(e));
    // The sines are worked out before the lock to keep it short. Angles and sines change under the
    // same lock, so each getter returns values from a single call.
    std::lock_guard lock(m_lock);
    m_azimuth = azimuth;
    m_elevation = elevation;
    m_azimuthSin = as;
    m_azimuthCos = ac;
    m_elevationSin = es;
    m_elevationCos = ec;
}

void RenderImage3D::GetViewAngles(float& azimuth, float& elevation) const
{
    std::lock_guard lock(m_lock);
    azimuth = m_azimuth;
    elevation = m_elevation;
}

void RenderImage3D::GetViewTrig(float& azimuthSin, float& azimuthCos, float& elevationSin,
                                float& elevationCos) const
{
    std::lock_guard lock(m_lock);
    azimuthSin = m_azimuthSin;
    azimuthCos = m_azimuthCos;
    elevationSin = m_elevationSin;
    elevationCos = m_elevationCos;
}

void RenderImage3D::SetZoom(const Point3D& zoom)
{
    m_zoom = zoom;
    // The zoom scales the images in SetModelView rather than in their lists, so the depth range is
    // renewed but nothing is marked dirty.
    UpdateDepthRange();
}

void RenderImage3D::UpdateDepthRange()
{
    // The starting value keeps the depth at 1 or more, since glOrtho rejects a range of zero. A
    // largest scale of 2.5 gives a depth of 25, used on both sides of the origin.
    float largest = 0.1f;
    for (const auto& image : m_images)
    {
        const Point3D s = image->view.GetScale(*this);
        largest = std::max({largest, s.x, s.y, s.z});
    }
    m_depth = 10.0f * largest;
}

void RenderImage3D::GetTint(float rgba[4]) const
{
    // An index out of range takes the nearest row: 9 gives row 5, black.
    const int index = std::clamp(transparencyColour, 0, 5);
    rgba[0] = kTints[index][0];
    rgba[1] = kTints[index][1];
    rgba[2] = kTints[index][2];
    rgba[3] = transparency;
}

void RenderImage3D::GetAmbient(float rgba[4]) const
{
    rgba[0] = ambientLight.red;
    rgba[1] = ambientLight.green;
    rgba[2] = ambientLight.blue;
    rgba[3] = 1.0f;
}

bool RenderImage3D::MakeCurrent()
{
    if (m_surface == nullptr || !m_surface->MakeCurrent())
        return false;
    if (!s_alphaChecked)
    {
        // Without alpha bits a read-back alpha is always 1: picking then reads depth.
        GLint alphaBits = 0;
        glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        s_hasAlpha = alphaBits > 0;
        s_alphaChecked = true;
    }
    // If an earlier attempt produced no lists, s_fontBase is still 0 and the next call tries
    // again.
    if (s_fontBase == 0 || s_fontHeight != WantedTextHeight())
        CreateFontLists();
    // Copied on every call because a rebuild, perhaps made through another scene, can change the
    // base.
    fontBase = s_fontBase;
    // Another scene may have left its own clear colour and shade model in the context.
    if (s_currentScene != this)
    {
        ApplyState();
        s_currentScene = this;
    }
    // The first success forces the lists to be built in the next frame. From then on the flag also
    // tells the destructor and RemoveAllImages that there may be lists to delete.
    if (!m_stateMade)
    {
        dirty = true;
        m_stateMade = true;
    }
    return true;
}

void RenderImage3D::ApplyState()
{
    glClearColor(background.red, background.green, background.blue, 0.6f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // With back faces culled, shapes drawn under this state must have their corners
    // counter-clockwise as seen on the screen, or they vanish.
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_AUTO_NORMAL);
    // SetModelView scales the model and its normals with it; without this the lighting would grow
    // brighter or darker with the zoom.
    glEnable(GL_NORMALIZE);
    glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 0.0f);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);
}

void RenderImage3D::Render()
{
    if (MakeCurrent())
        Frame();
}

void RenderImage3D::Frame()
{
    // Drawing now would go out with another scene's state, so callers use MakeCurrent first, as
    // Render and CopyImage do.
    if (s_currentScene != this)
        return;
    // The viewport's edges are inclusive: left 0 and right 639 make 640 pixels.
    const int width = viewport.right - viewport.left + 1;
    const int height = viewport.bottom - viewport.top + 1;
    glViewport(viewport.left, viewport.top, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (dirty)
    {
        // The flag is true for the reference image alone, and only in transparent mode with at
        // least two images.
        for (const auto& image : m_images)
            image->BuildList(*this, transparentMode && m_images.size() > 1 &&
                                        image.get() == referenceImage);
        UpdateDepthRange();
        dirty = false;
    }
    // Stacked, the current image goes first so that its pixels are in place when the transparent
    // reference image follows. If both are the same image it is drawn once.
    if (stacked)
    {
        if (currentImage != nullptr)
            currentImage->DrawInFrame(*this, false);
        if (transparentMode && referenceImage != nullptr && referenceImage != currentImage)
            referenceImage->DrawInFrame(*this, true);
    }
    else
    {
        for (auto it = m_images.rbegin(); it != m_images.rend(); ++it)
            (*it)->DrawInFrame(*this, false);
        if (currentImage != nullptr)
            currentImage->GetOwner().DrawSeparators(*this);
    }
    glFinish();
    glFlush();
    m_surface->SwapBuffers();
}

void RenderImage3D::CopyImage(QDrawContext& context)
{
    if (!MakeCurrent())
        return;
    Frame();
    // The width is cut to a multiple of 4: a viewport of 643 pixels is copied as 640 and loses its
    // last three columns.
    const int width = (viewport.right - viewport.left + 1) / 4 * 4;
    const int height = viewport.bottom - viewport.top + 1;
    if (width <= 0 || height <= 0)
        return;
    // Rows of 3 x width bytes end on 4-byte boundaries, as the default packing expects.
    std::vector<std::uint8_t> rows(std::size_t(width) * 3 * std::size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    QPixmap pixmap;
    if (!pixmap.CreateUnfilled(width, height, width))
        return;
    for (int y = 0; y < height; ++y)
    {
        // OpenGL delivers the bottom row first and the pixmap starts at the top: with a height of
        // 100, row 0 comes from source row 99.
        const std::uint8_t* source = rows.data() + std::size_t(height - 1 - y) * width * 3;
        std::uint32_t* target = pixmap.GetRow(y);
        for (int x = 0; x < width; ++x, source += 3)
            target[x] = std::uint32_t(source[0]) << 16 | std::uint32_t(source[1]) << 8 | source[2];
    }
    context.DrawPixmap(pixmap, QRect(0, 0, width - 1, height - 1), 1.0, 1.0, QPoint(0, 0));
}

void RenderImage3D::ApplyLights() const
{
    if (!lights)
    {
        glDisable(GL_LIGHTING);
        return;
    }
    glEnable(GL_LIGHTING);
    float ambient[4];
    GetAmbient(ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // OpenGL transforms a light's position and direction by the model-view matrix in force when
    // they are set. The identity keeps them as given, and the view's rotation is worked into
    // position below instead.
    glLoadIdentity();
    float sa = 0.0f, ca = 0.0f, se = 0.0f, ce = 0.0f;
    GetViewTrig(sa, ca, se, ce);
    for (int i = 0; i < m_lightCount; ++i)
    {
        const Light3D& light = m_lights[std::size_t(i)];
        const bool follows = light.elevationSin == Point3D::kUndefined;
        const float es = follows ? se : light.elevationSin;
        const float ec = follows ? ce : light.elevationCos;
        const float p = light.azimuthSin;
        const float q = light.azimuthCos;
        // With the view at azimuth 0, a light at azimuth 0 and elevation 0 has p = 1, q = 0 and
        // lands at (0, 0, 1). The fourth value 0 makes it a direction at infinity, 1 a point in
        // space.
        const float position[4] = {-ec * p * sa + q * ca, -es * p, ec * p * ca + q * sa,
                                   light.directional != 0 ? 0.0f : 1.0f};
        // The spot points from the light back to the origin.
        const float direction[3] = {-position[0], -position[1], -position[2]};
        const float colour[4] = {light.colour.red, light.colour.green, light.colour.blue, 1.0f};
        const GLenum id = GLenum(GL_LIGHT0 + i);
        glLightfv(id, GL_DIFFUSE, colour);
        glLightfv(id, GL_SPECULAR, colour);
        glLightfv(id, GL_POSITION, position);
        glLightfv(id, GL_SPOT_DIRECTION, direction);
        glLightf(id, GL_SPOT_CUTOFF, light.cutoff);
        glLightf(id, GL_SPOT_EXPONENT, 0.0f);
        glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
        glEnable(id);
    }
    glPopMatrix();
}

// These calls multiply onto the selected matrix and reset nothing, so the caller has to select and
// load it first.
void RenderImage3D::SetProjection(const ImageView3D& view) const
{
    const double w = view.width;
    const double h = view.height;
    double a = 1.0;
    double b = 1.0;
    // The longer side spans -1..1 and the shorter one less, so that shapes keep their proportions:
    // 400 by 200 gives b = 0.5. A view of 0 by 0 keeps 1 for both and avoids the division.
    if (w > h)
        b = h / w;
    else if (h > 0.0)
        a = w / h;
    // Near and far are given in reverse, which turns the depth axis round: z = -m_depth gets depth
    // 0 and z = m_depth gets 1. Under GL_LESS the smaller z is therefore in front.
    glOrtho(-a, a, -b, b, m_depth, -m_depth);
    float sa = 0.0f, ca = 0.0f, se = 0.0f, ce = 0.0f;
    GetViewTrig(sa, ca, se, ce);
    float azimuth = 0.0f, elevation = 0.0f;
    GetViewAngles(azimuth, elevation);
    // Vertical translation fades as the view tilts: full at elevation 0, a quarter at 45 degrees
    // (0.707 to the fourth power) and none at 90.
    const float ce4 = ce * ce * ce * ce;
    // The last call acts on a vertex first, so the model turns by azimuth, then tilts by
    // elevation, and only then shifts along the screen axes.
    glTranslatef(-view.translation.x, -ce4 * view.translation.y * float(b), -view.translation.z);
    glRotatef(-elevation, 1.0f, 0.0f, 0.0f);
    glRotatef(azimuth, 0.0f, 1.0f, 0.0f);
}

void RenderImage3D::SetModelView(const ImageView3D& view) const
{
    // The translation acts first and brings the focus to the origin, so scale and zoom work around
    // the focus. Its z counts from the opposite end: a focus z of 0.25 shifts by -0.75.
    glScalef(view.scale.x * m_zoom.x, view.scale.y * m_zoom.y, view.scale.z * m_zoom.z);
    glTranslatef(-view.focus.x, -view.focus.y, -(1.0f - view.focus.z));
}

RenderImage3D_Image* RenderImage3D::ImageAt(const QPoint& point, bool wantCurrent) const
{
    // Stacked, the point is not looked at, and the result is null if the wanted image is not set.
    if (stacked)
        return wantCurrent ? currentImage : referenceImage;
    for (auto it = m_images.rbegin(); it != m_images.rend(); ++it)
        if ((*it)->view.GetRect().Contains(point))
            return it->get();
    return nullptr;
}

bool RenderImage3D::PickRunPoint(const QPoint& point, bool wantCurrent,
                                 RenderImage3D_Image*& image, QPoint& runPoint)
{
    // image can be set even when the pick fails, so callers have to go by the return value.
    image = stacked ? currentImage : ImageAt(point, wantCurrent);
    return image != nullptr && image->PickRunPoint(*this, point, runPoint);
}

bool RenderImage3D::PickPoint(const QPoint& point, bool wantCurrent, RenderImage3D_Image*& image,
                              Point3D& modelPoint)
{
    image = stacked ? currentImage : ImageAt(point, wantCurrent);
    return image != nullptr && image->PickPoint(*this, point, modelPoint);
}

void RenderImage3D::CreateFontLists()
{
    const int height = WantedTextHeight();
    if (s_fontBase != 0 && s_fontHeight == height)
        return;
    // Checked before the old lists are deleted, so without a raster the previous text size stays
    // usable.
    QGlyphRaster* raster = QGlyphRaster::Get();
    if (raster == nullptr)
        return;
    if (s_fontBase != 0 && glIsList(s_fontBase))
        glDeleteLists(s_fontBase, 256);
    // Cleared early so that a failure of glGenLists leaves no stale base: text then measures 0 and
    // MakeCurrent tries again.
    s_fontBase = 0;
    const QFont font(QFont::kSansSerif, height, QFont::kNormal);
    const unsigned base = glGenLists(256);
    if (base == 0)
        return;
    // Rows of glyph bits end on whole bytes: a glyph 10 pixels wide takes 2 bytes a row, where the
    // default alignment would read 4. It has to be set before glBitmap, which reads the bits while
    // the list is compiled.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int code = 0; code < 256; ++code)
    {
        QGlyphBitmap glyph;
        if (!raster->RasterizeGlyph(font.GetRecord(), std::uint8_t(code), glyph))
            glyph = QGlyphBitmap();
        s_glyphWidths[std::size_t(code)] = glyph.advance;
        // An empty bitmap is one clear pixel: Mesa refuses to compile a bitmap of no bytes.
        if (glyph.width <= 0 || glyph.height <= 0 || glyph.bits.empty())
        {
            glyph.width = glyph.height = 1;
            glyph.bits.assign(1, 0);
        }
        // List base + code draws that character and moves the raster position on by its advance,
        // so lists called in a row write a line of text.
        glNewList(base + unsigned(code), GL_COMPILE);
        glBitmap(glyph.width, glyph.height, float(glyph.originX), float(glyph.originY),
                 float(glyph.advance), 0.0f, glyph.bits.data());
        glEndList();
    }
    s_fontBase = base;
    s_fontHeight = height;
}

int RenderImage3D::GetTextHeight()
{
    return s_fontBase != 0 ? s_fontHeight : 0;
}

// Decodes UTF-8 into one byte for each character, matching the 256 glyph lists. Characters from
// 0x100 up and broken sequences become '?'.
std::string RenderImage3D::ToGlyphCodes(const NBaseString& text)
{
    std::string codes;
    const auto* s = reinterpret_cast<const unsigned char*>(text.GetText());
    const int n = text.GetLength();
    for (int i = 0; i < n;)
    {
        const unsigned char c = s[i];
        if (c < 0x80)
        {
            codes += char(c);
            ++i;
            continue;
        }
        int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        unsigned value = length == 2 ? c & 0x1Fu : length == 3 ? c & 0x0Fu : c & 0x07u;
        // A sequence cut off by the end of the text is invalid, so the loop below does not read
        // past it.
        bool valid = length > 1 && i + length <= n;
        for (int k = 1; valid && k < length; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                value = value << 6 | (s[i + k] & 0x3Fu);
        }
        // The bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, which has a glyph list; E2 82 AC gives 0x20AC
        // and becomes a single '?'.
        codes += valid && value < 0x100 ? char(value) : '?';
        // After an invalid sequence only one byte is skipped, so a good character right behind it
        // survives: C3 41 gives "?A".
        i += valid ? length : 1;
    }
    return codes;
}

// Expects the output of ToGlyphCodes and adds up advances in pixels.
int RenderImage3D::GetGlyphWidth(const std::string& codes)
{
    if (s_fontBase == 0)
        return 0;
    int width = 0;
    for (const char c : codes)
        width += s_glyphWidths[std::size_t(static_cast<unsigned char>(c))];
    return width;
}

// glCallLists adds the context's list base to each code, so the caller must have set it to
// fontBase. If the start point is clipped, the raster position is invalid and none of the text
// appears.
void RenderImage3D::DrawText3D(const std::string& codes, float x, float y, float z)
{
    glRasterPos3f(x, y, z);
    glCallLists(GLsizei(codes.size()), GL_UNSIGNED_BYTE, codes.data());
}

bool RenderImage3D::HasFocus() const
{
    return m_surface != nullptr && m_surface->HasFocus();
}
