#pragma once

#include "base/NString.h"
#include "base/QRect.h"
#include "view3d/Point3D.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QDrawContext;
class QGLSurface;
class RenderImage3D_Image;
struct ImageView3D;

/// Surface material of every run; values in [0, 1], the exponent is shininess x 128.
struct Material3D
{
    float ambient = 0.3f;
    float diffuse = 0.5f;
    float specular = 0.0f;
    float shininess = 0.0f;

    void Set(float ambient, float diffuse, float specular, float shininess);
    void Get(float ambientRGBA[4], float diffuseRGBA[4], float specularRGBA[4],
             float& exponent) const;
};

/// One light, by angles relative to the view.
struct Light3D
{
    float azimuthCos = 0.0f;
    float azimuthSin = 0.0f;
    float elevationCos = Point3D::kUndefined; // both undefined: follows the view's elevation
    float elevationSin = Point3D::kUndefined;
    std::uint8_t directional = 1;
    Color3D colour{127.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f};
    float cutoff = 180.0f;
};

/// The OpenGL scene of one 3D pane: its runs, display settings, view angles, zoom, lights and
/// material; draws a frame and answers which surface point lies under a pane pixel. One OpenGL
/// context serves every scene; the scene that made it current last is the current scene, and
/// each scene's display lists stay valid when another scene draws in between.
class RenderImage3D
{
public:
    /// Background of the desktop theme scheme 0 or 1, then 2 and 3.
    static constexpr int kBackgrounds[3][3] = {{146, 178, 226}, {215, 219, 191}, {206, 206, 218}};

    /// Makes no OpenGL call.
    explicit RenderImage3D(QGLSurface* surface);
    virtual ~RenderImage3D();
    RenderImage3D(const RenderImage3D&) = delete;
    RenderImage3D& operator=(const RenderImage3D&) = delete;

    /// The scene takes the run.
    void AddImage(std::unique_ptr<RenderImage3D_Image> image);
    void RemoveAllImages();
    [[nodiscard]] const std::vector<std::unique_ptr<RenderImage3D_Image>>& GetImages() const
    {
        return m_images;
    }

    // Settings; those marked rebuild set dirty.
    void SetShowAxes(bool show) { showAxes = show; }
    void SetShowGrid(bool show); // rebuild
    void SetSmooth(bool smooth);
    void SetWireframe(bool wireframe); // rebuild
    void SetLights(bool lights) { this->lights = lights; }
    void SetPixels(bool pixels);                    // rebuild
    void SetPeakShape(int shape);                   // rebuild
    void SetTransparentMode(bool on);               // rebuild
    void SetTransparencyColor(int index);           // rebuild
    void SetTransparency(float alpha);              // rebuild
    void SetReferenceImage(RenderImage3D_Image* i); // rebuild
    /// Every run's palette, not inverted; rebuild.
    void SetPalette(int index);
    void SetAmbientLight(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    /// Ignored beyond 8 lights; an elevation outside [-90, 90] follows the view.
    void AddLight(std::uint8_t red, std::uint8_t green, std::uint8_t blue, float azimuth,
                  float elevation, bool directional, float cutoff);

    void SetViewAngles(float azimuth, float elevation);
    void GetViewAngles(float& azimuth, float& elevation) const;
    void GetViewTrig(float& azimuthSin, float& azimuthCos, float& elevationSin,
                     float& elevationCos) const;
    void SetZoom(const Point3D& zoom);
    [[nodiscard]] const Point3D& GetZoom() const { return m_zoom; }
    /// depth = 10 x the largest of 0.1 and every run's view scale x zoom.
    void UpdateDepthRange();
    [[nodiscard]] float GetDepth() const { return m_depth; }
    void GetTint(float rgba[4]) const;
    [[nodiscard]] bool HasTint() const { return transparencyColour != 5; }
    void GetAmbient(float rgba[4]) const;

    /// Makes the shared context current on the scene's surface; false when that fails.
    bool MakeCurrent();
    /// MakeCurrent, then Frame.
    void Render();
    /// Draws every run (or the stacked one) and swaps; an OpenGL error shows "Drawing 3D" and
    /// throws QAssertException without a swap.
    void Frame();
    /// A frame read back (the width cut to a multiple of 4) and drawn top-down into context at
    /// (0, 0): export, clipboard and printing. Nothing when the context cannot be made current.
    void CopyImage(QDrawContext& context);
    void ApplyLights() const;
    void SetProjection(const ImageView3D& view) const;
    void SetModelView(const ImageView3D& view) const;

    [[nodiscard]] RenderImage3D_Image* ImageAt(const QPoint& point, bool wantCurrent) const;
    bool PickRunPoint(const QPoint& point, bool wantCurrent, RenderImage3D_Image*& image,
                      QPoint& runPoint);
    bool PickPoint(const QPoint& point, bool wantCurrent, RenderImage3D_Image*& image,
                   Point3D& modelPoint);

    /// The scene that made the shared context current last, or null.
    [[nodiscard]] static RenderImage3D* GetCurrentScene();
    /// Something else drew in the shared context: the next scene to draw applies its state.
    static void ForgetCurrentScene();
    /// Whether the context's framebuffer has alpha bits (picking then reads alpha).
    [[nodiscard]] static bool HasAlpha();
    /// UTF-8 text as the single-byte codes of the glyph lists (Latin-1; "?" outside it).
    [[nodiscard]] static std::string ToGlyphCodes(const NBaseString& text);
    /// Width in pixels of codes drawn with the glyph lists; 0 without them.
    [[nodiscard]] static int GetGlyphWidth(const std::string& codes);
    /// Cell height in pixels of the glyph lists, the line height of text in the scene; 0
    /// without them.
    [[nodiscard]] static int GetTextHeight();
    /// The codes at (x, y, z) in the current colour, with the list base set to fontBase.
    static void DrawText3D(const std::string& codes, float x, float y, float z);
    /// Whether the scene's surface has the keyboard focus.
    [[nodiscard]] bool HasFocus() const;
    /// Display lists compiled so far by this scene's runs.
    [[nodiscard]] int GetBuildCount() const { return m_buildCount; }
    [[nodiscard]] QGLSurface* GetSurface() const { return m_surface; }

    Color3D background;
    bool showAxes = true;
    bool showGrid = false;
    bool smooth = true;
    bool wireframe = false;
    bool lights = true;
    bool pixels = false;
    int peakShape = 3;
    bool dirty = true;
    QRect viewport{0, 0, 999, 499}; // x, y, x + width - 1, y + height - 1
    Color3D ambientLight{130.0f / 255.0f, 130.0f / 255.0f, 120.0f / 255.0f};
    Material3D material;
    bool stacked = false;
    RenderImage3D_Image* currentImage = nullptr;   // not owned
    RenderImage3D_Image* referenceImage = nullptr; // not owned
    bool transparentMode = false;
    float transparency = 0.7f;
    int transparencyColour = 1;
    unsigned fontBase = 0; // no glyph lists: text is skipped

private:
    /// The state a context needs for this scene: clear colour, depth test, culling, shading,
    /// polygon mode and light model.
    void ApplyState();
    /// The 256 glyph lists of the shared context in the sans serif face at the desktop's text
    /// height (at least 13 pixels), made again when that changes; none without a raster.
    static void CreateFontLists();

    std::vector<std::unique_ptr<RenderImage3D_Image>> m_images;
    QGLSurface* m_surface; // not owned
    mutable std::mutex m_lock;
    float m_azimuth = 0.0f;
    float m_azimuthSin = 0.0f;
    float m_azimuthCos = 1.0f;
    float m_elevation = 0.0f;
    float m_elevationSin = 0.0f;
    float m_elevationCos = 1.0f;
    Point3D m_zoom{1.0f, 1.0f, 1.0f};
    float m_depth = 10.0f;
    std::array<Light3D, 8> m_lights{};
    int m_lightCount = 0;
    bool m_stateMade = false; // lists were built in the shared context
    int m_buildCount = 0;

    friend class RenderImage3D_Image;
};
