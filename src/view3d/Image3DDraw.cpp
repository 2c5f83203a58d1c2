/*
 * Draws a height field with immediate-mode OpenGL as surface, grid lines, peak shapes and side
 * walls, and finds the surface point under a pixel by drawing positions as colours. Everything is
 * sampled at half-pixel steps and placed at z = 1 - row * sz, so the parts meet exactly. Draw
 * fixes their order, and polygon offsets keep lines and shapes in front of the surface they lie
 * on. The drawing methods need a current context; Pick makes the scene's context current itself
 * and reuses DrawSurface for its own display list.
 */
#include "view/GlobalColorTable.h"
#include "view3d/Image3D.h"
#include "view3d/RenderImage3D.h"
#include "view3d/RenderImage3D_Image.h"

#include "numeric/MappingImageToPixmap.h"

#include <GL/gl.h>

#include <cmath>

namespace
{
int RoundAway(double value)
{
    return int(value < 0.0 ? value - 0.5 : value + 0.5);
}

/// One sampled grid position.
struct Vertex
{
    float position[3];
    Point3D normal;
    float colour[4];
};

// Normal and colour are current state that glVertex picks up, so the position has to come last.
void Emit(const Vertex& v)
{
    glNormal3f(v.normal.x, v.normal.y, v.normal.z);
    glColor4fv(v.colour);
    glVertex3fv(v.position);
}

void RGBToColour(std::uint32_t rgb, float colour[4])
{
    colour[0] = float((rgb >> 16) & 0xFF) / 255.0f;
    colour[1] = float((rgb >> 8) & 0xFF) / 255.0f;
    colour[2] = float(rgb & 0xFF) / 255.0f;
    colour[3] = 1.0f;
}
} // namespace

// A transparent run gets its surface only, even in wireframe mode, and nothing else. Otherwise the
// blended parts follow the opaque ones, because blending needs the colours behind them to be in
// the buffer already.
void Image3D::Draw(const RenderImage3D& scene, const NImage<std::uint16_t>& image,
                   const MappingImageToPixmap& mapping, bool transparent) const
{
    if (scene.wireframe && !transparent)
        DrawGrid(scene, image, mapping);
    else
        DrawSurface(scene, image, mapping, transparent, false);
    if (transparent)
        return;
    if (scene.showGrid && !scene.wireframe)
        DrawGrid(scene, image, mapping);
    DrawPeakShapes(scene, image, mapping, scene.peakShape);
    // Filled shapes get their outline as a second pass, drawn as lines on top of the translucent
    // triangles.
    if (scene.peakShape == 1)
        DrawPeakShapes(scene, image, mapping, 3);
    DrawWalls(scene);
}

// Emits two triangles for each half-pixel cell, in one of three colourings: blended display
// colours, one flat colour per pixel, or the position itself for picking. A field with a single
// row or column gives no cells and draws nothing.
void Image3D::DrawSurface(const RenderImage3D& scene, const NImage<std::uint16_t>& image,
                          const MappingImageToPixmap& mapping, bool transparent,
                          bool picking) const
{
    const int width = GetWidth();
    const int height = GetHeight();
    glPolygonMode(GL_FRONT, GL_FILL);
    float tint[4];
    scene.GetTint(tint);
    const bool hasTint = scene.HasTint();
    if (picking)
    {
        // The colours carry coordinates here, so lighting and dithering would falsify them. The
        // pushed groups hold both switches, and the pop at the end restores them.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_DITHER);
    }
    else
    {
        float ambient[4], diffuse[4], specular[4], exponent = 0.0f;
        scene.material.Get(ambient, diffuse, specular, exponent);
        if (transparent)
        {
            // Positive offsets push the fill away from the viewer. The surface uses 2 or 3, filled
            // peak shapes use 1 and lines have none, so coplanar parts win the depth test in that
            // order.
            glPolygonOffset(3.0f, 3.0f);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            if (hasTint)
                for (int k = 0; k < 4; ++k)
                    ambient[k] = diffuse[k] = tint[k];
            else
                ambient[3] = diffuse[3] = scene.transparency;
        }
        else
            glPolygonOffset(2.0f, 2.0f);
        // With colour material on, ambient and diffuse follow glColor, so transparency has to be
        // carried by the alpha of each vertex colour as well.
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT, GL_SHININESS, exponent);
        glEnable(GL_POLYGON_OFFSET_FILL);
    }
    glBegin(GL_TRIANGLES);
    const Point3D& scale = m_scale;
    const auto sample = [&](double x, double r, Vertex& v)
    {
        float h = 0.0f;
        // No colour is asked for when it would be replaced anyway, which saves the four lookups.
        Sample(image, mapping, x, r, h, v.normal, picking || scene.pixels ? nullptr : v.colour);
        v.position[0] = float(x * scale.x);
        v.position[1] = h;
        v.position[2] = float(1.0 - r * scale.z);
        if (picking)
        {
            // Model coordinates lie between 0 and 1 when the scales fit the image, so they pass
            // through as colour components unclamped. Alpha 1 marks the surface for Pick.
            v.colour[0] = v.position[0];
            v.colour[1] = v.position[1];
            v.colour[2] = v.position[2];
            v.colour[3] = 1.0f;
        }
    };
    // Half steps give 2 * (width - 1) cells across: width 3 gives i = 0 to 3, covering x from 0 to
    // 2.
    for (int i = 0; i < 2 * (width - 1); ++i)
    {
        const double xp = i / 2.0;
        const double xc = (i + 1) / 2.0;
        Vertex b{}, c{}, d{}, e{};
        for (int j = 0; j <= 2 * (height - 1); ++j)
        {
            const double r = j / 2.0;
            // The far edge of the last cell becomes the near edge of this one, so only two new
            // points are sampled. Now b and c lie at r - 0.5, d and e at r; b and d are at xc, c
            // and e at xp.
            b = d;
            c = e;
            sample(xc, r, d);
            sample(xp, r, e);
            // Tinted as sampled, so that row 0 (b and c of the next step) is translucent too.
            if (transparent && !picking && !scene.pixels)
                for (Vertex* v : {&d, &e})
                {
                    if (hasTint)
                        for (int k = 0; k < 4; ++k)
                            v->colour[k] *= tint[k];
                    else
                        v->colour[3] = scene.transparency;
                }
            // The first row has no edge before it, so b and c are still blank.
            if (j < 1)
                continue;
            if (!picking && scene.pixels)
            {
                // Rounding the cell's start to a pixel gives each pixel the cells around its
                // centre: i = 3 starts at 1.5 and i = 4 at 2, and both take column 2.
                float colour[4];
                RGBToColour(
                    mapping.GetDisplayRGB(image.At(RoundAway(xp), RoundAway((j - 1) / 2.0))),
                    colour);
                if (transparent)
                {
                    if (hasTint)
                    {
                        for (int k = 0; k < 3; ++k)
                            colour[k] *= tint[k];
                        colour[3] = tint[3];
                    }
                    else
                        colour[3] = scene.transparency;
                }
                for (Vertex* v : {&b, &c, &d, &e})
                    std::copy(colour, colour + 4, v->colour);
            }
            // The diagonal joins the pixel centre to the corner where four pixels meet, so its
            // direction changes with the parity of i and j. The triangles then fan out around each
            // pixel centre and match the eight fill sectors of the peak shapes. All four orders
            // keep the same winding, which the front-face settings depend on.
            const bool oddI = i % 2 == 1;
            const bool oddJ = j % 2 == 1;
            const Vertex* t[6];
            if (oddI && oddJ)
                t[0] = &c, t[1] = &e, t[2] = &b, t[3] = &e, t[4] = &d, t[5] = &b;
            else if (oddI)
                t[0] = &b, t[1] = &c, t[2] = &d, t[3] = &c, t[4] = &e, t[5] = &d;
            else if (oddJ)
                t[0] = &d, t[1] = &b, t[2] = &c, t[3] = &e, t[4] = &d, t[5] = &c;
            else
                t[0] = &b, t[1] = &c, t[2] = &e, t[3] = &d, t[4] = &b, t[5] = &e;
            for (const Vertex* v : t)
                Emit(*v);
        }
    }
    glEnd();
    // Each branch undoes what it switched on, because this state would otherwise carry over into
    // whatever is drawn next.
    if (picking)
        glPopAttrib();
    else
    {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_COLOR_MATERIAL);
        if (transparent)
            glDisable(GL_BLEND);
    }
}

// Draws lines along the pixel borders, at 0.5, 1.5 and so on in both directions. Each line is
// sampled at every half step, so it bends with the surface and does not cut through it.
void Image3D::DrawGrid(const RenderImage3D& scene, const NImage<std::uint16_t>& image,
                       const MappingImageToPixmap& mapping) const
{
    const int width = GetWidth();
    const int height = GetHeight();
    float ambient[4], diffuse[4], specular[4], exponent = 0.0f;
    scene.material.Get(ambient, diffuse, specular, exponent);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, exponent);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    const auto sample = [&](double x, double r, Vertex& v)
    {
        float h = 0.0f;
        Sample(image, mapping, x, r, h, v.normal, v.colour);
        // Darkening by a quarter sets the lines off from the surface of the same colour. Values
        // below 0 are clamped by OpenGL.
        for (int k = 0; k < 3; ++k)
            v.colour[k] -= 0.25f;
        v.colour[3] = 1.0f;
        v.position[0] = float(x * m_scale.x);
        v.position[1] = h;
        v.position[2] = float(1.0 - r * m_scale.z);
    };
    Vertex previous{}, current{};
    for (double x = 0.5; x < width - 1; x += 1.0)
        for (int j = 0; j <= 2 * (height - 1); ++j)
        {
            // At the start of a line this still holds the end of the line before, so the first
            // segment is emitted only from the second sample on.
            previous = current;
            sample(x, j / 2.0, current);
            if (j >= 1)
            {
                Emit(previous);
                Emit(current);
            }
        }
    for (double r = 0.5; r < height - 1; r += 1.0)
        for (int i = 0; i <= 2 * (width - 1); ++i)
        {
            previous = current;
            sample(i / 2.0, r, current);
            if (i >= 1)
            {
                Emit(previous);
                Emit(current);
            }
        }
    glEnd();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_COLOR_MATERIAL);
}

// Draws the records that AddOutline left on each pixel. A pixel is covered by up to four
// half-pixel cells, and each cell draws just the outline bits or fill sectors that fall to it, so
// no part is drawn twice.
void Image3D::DrawPeakShapes(const RenderImage3D& scene, const NImage<std::uint16_t>& image,
                             const MappingImageToPixmap& mapping, int shape) const
{
    if (shape != 1 && shape != 2 && shape != 3)
        return;
    const int width = GetWidth();
    const int height = GetHeight();
    // GetOverlayList does not check its indices, so a grid of another size must not be read with
    // image coordinates.
    if (width < 1 || height < 1 || m_gridWidth != width || m_gridHeight != height)
        return;
    const RenderImage3D_Image* owner = nullptr;
    // The colour of a shape comes from the scene image that holds this very height field, found by
    // address. Without one, colour number 4 is used below.
    for (const auto& run : scene.GetImages())
        if (&run->GetHeightField() == this)
            owner = run.get();
    // Peak shapes show their plain colour, whatever the lights are.
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    if (shape == 1)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glPolygonMode(GL_FRONT, GL_FILL);
    const bool lines = shape != 1;
    if (lines)
    {
        glEnable(GL_LINE_SMOOTH);
        glLineWidth(2.0f);
        glBegin(GL_LINES);
    }
    else
    {
        glPolygonOffset(1.0f, 1.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glBegin(GL_TRIANGLES);
    }
    struct Corner
    {
        float p[3];
        Point3D n;
    };
    const auto sample = [&](double x, double r, Corner& c)
    {
        float h = 0.0f;
        // The limits keep the sample inside the last pixel; Sample itself clamps only the far
        // neighbour.
        Sample(image, mapping, std::min(x, width - 0.5), std::min(r, height - 0.5), h, c.n,
               nullptr);
        c.p[0] = float(x * m_scale.x);
        c.p[1] = h;
        c.p[2] = float(1.0 - r * m_scale.z);
    };
    const auto vertex = [](const Corner& c)
    {
        glNormal3f(c.n.x, c.n.y, c.n.z);
        glVertex3fv(c.p);
    };
    // Lines need one extra half cell beyond the last column and row. The segments running along
    // that edge belong to cells starting at width - 1 or height - 1, which the surface does not
    // have.
    const int extra = lines ? 1 : 0;
    const int lastI = 2 * (width - 1) + extra;
    const int lastJ = 2 * (height - 1) + extra;
    for (int i = 0; i < lastI; ++i)
    {
        const double xp = i / 2.0;
        const double xc = (i + 1) / 2.0;
        Corner p00{}, p10{}, p01{}, p11{};
        for (int j = 0; j <= lastJ; ++j)
        {
            const double r = j / 2.0;
            p00 = p01;
            p10 = p11;
            sample(xp, r, p01);
            sample(xc, r, p11);
            if (j < 1)
                continue;
            const double rp = (j - 1) / 2.0;
            const int column = RoundAway(xp);
            const int row = RoundAway(rp);
            if (column >= width || row >= height)
                continue;
            // The offset is 0 or -0.5 and tells on which side of the pixel centre the cell lies: i
            // = 3 gives 1.5 - 2 = -0.5, the left side, and i = 4 gives 0.
            const double dx = xp - column;
            const double dr = rp - row;
            const bool extraColumn = lines && i == lastI - 1;
            const bool extraRow = lines && j == lastJ;
            const OverlayList* list = GetOverlayList(column, row);
            if (list == nullptr)
                continue;
            // Several shapes can share a pixel; the one recorded last is drawn first.
            for (auto it = list->rbegin(); it != list->rend(); ++it)
            {
                const Overlay3DPixel& record = **it;
                const int number =
                    owner != nullptr && record.overlay != nullptr
                        ? owner->GetOwner().GetOverlayColor(*record.overlay)
                        : 4;
                const QColor colour = GlobalColorTable::Get(number);
                glColor4f(colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f,
                          shape == 1 ? 0.33f : 1.0f);
                if (shape == 2)
                {
                    // Only the cell that starts at the pixel centre draws the cross, so it appears
                    // once per peak.
                    if (record.centre == 0 || dx != 0.0 || dr != 0.0)
                        continue;
                    const float x = p00.p[0];
                    const float z = p00.p[2];
                    // The stem starts slightly below the surface so that no gap shows at its foot.
                    // With sx = sz = 0.01 and sy = 0.001 it rises by (0.05 + 0.05) / 4 = 0.025,
                    // and two bars one pixel long cross at its top.
                    const float y = 0.99f * p00.p[1];
                    const float sx = m_scale.x;
                    const float sy = m_scale.y;
                    const float sz = m_scale.z;
                    const float top = y + (sx / 2 * sx / sy + sz / 2 * sz / sy) / 4;
                    glNormal3f(0.0f, 1.0f, 0.0f);
                    glVertex3f(x, y, z);
                    glVertex3f(x, top, z);
                    glVertex3f(x - sx / 2, top, z);
                    glVertex3f(x + sx / 2, top, z);
                    glVertex3f(x, top, z - sz / 2);
                    glVertex3f(x, top, z + sz / 2);
                    continue;
                }
                const auto segment = [&](std::uint8_t bit, const Corner& a, const Corner& b)
                {
                    if ((record.outline & bit) == 0)
                        return;
                    // In the extra column only the vertical directions lie on the image edge;
                    // other segments would stick out past it. The extra row does the same for the
                    // horizontal directions.
                    if (extraColumn && bit != 0x04 && bit != 0x40)
                        return;
                    if (extraRow && !extraColumn && bit != 0x01 && bit != 0x10)
                        return;
                    vertex(a);
                    vertex(b);
                };
                const auto triangle = [&](std::uint8_t bit, const Corner& a, const Corner& b,
                                          const Corner& c)
                {
                    if ((record.fill & bit) == 0)
                        return;
                    vertex(a);
                    vertex(b);
                    vertex(c);
                };
                const bool left = dx != 0.0;
                const bool up = dr != 0.0;
                if (shape == 3)
                {
                    // The pixel centre is p11, p10, p01 or p00, depending on the side the cell
                    // lies on. Segments run from there to the pixel border, where the neighbouring
                    // pixel's half continues: 0x10 of one pixel meets 0x01 of the next.
                    if (left && up)
                        segment(0x02, p11, p00);
                    else if (left)
                    {
                        segment(0x80, p10, p01);
                        segment(0x01, p10, p00);
                    }
                    else if (up)
                    {
                        segment(0x08, p01, p10);
                        segment(0x04, p01, p00);
                    }
                    else
                    {
                        segment(0x10, p00, p10);
                        segment(0x20, p00, p11);
                        segment(0x40, p00, p01);
                    }
                }
                else if (left && up)
                {
                    // The triangles use the same diagonals as DrawSurface, so the fill lies flat
                    // on the surface and needs only its smaller offset to show. A fill of 0x0F
                    // draws here and in the upper right cell, the half towards smaller rows.
                    triangle(0x02, p10, p00, p11);
                    triangle(0x01, p00, p01, p11);
                }
                else if (left)
                {
                    triangle(0x80, p00, p01, p10);
                    triangle(0x40, p01, p11, p10);
                }
                else if (up)
                {
                    triangle(0x04, p10, p00, p01);
                    triangle(0x08, p11, p10, p01);
                }
                else
                {
                    triangle(0x10, p11, p10, p00);
                    triangle(0x20, p01, p11, p00);
                }
            }
        }
    }
    glEnd();
    if (lines)
        glDisable(GL_LINE_SMOOTH);
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_COLOR_MATERIAL);
    if (shape == 1)
        glDisable(GL_BLEND);
    glPopAttrib();
}

// Closes the sides of the field from height 0, the minimum intensity, up to the edge of the
// surface.
void Image3D::DrawWalls(const RenderImage3D&) const
{
    const int width = GetWidth();
    const int height = GetHeight();
    if (width < 1 || height < 1)
        return;
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glPolygonMode(GL_FRONT, GL_FILL);
    const auto edgeAlongColumn = [&](int column, double r)
    {
        // This is the interpolation of Sample with a whole column, so the top of the wall follows
        // the surface edge without gaps.
        const int r0 = int(std::floor(r));
        const int r1 = std::min(r0 + 1, height - 1);
        const double f = r - r0;
        return float((1.0 - f) * m_heights.At(column, r0) + f * m_heights.At(column, r1));
    };
    const auto edgeAlongRow = [&](int row, double x)
    {
        const int x0 = int(std::floor(x));
        const int x1 = std::min(x0 + 1, width - 1);
        const double f = x - x0;
        return float((1.0 - f) * m_heights.At(x0, row) + f * m_heights.At(x1, row));
    };
    glColor4f(0.8f, 0.8f, 1.0f, 0.85f);
    for (const int column : {width - 1, 0})
    {
        if (column == width - 1 && width == 1 && column == 0)
            continue; // one column: only the column-0 wall
        const float x = float(column * m_scale.x);
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= 2 * (height - 1); ++j)
        {
            const double r = j / 2.0;
            const float e = edgeAlongColumn(column, r);
            const float z = float(1.0 - r * m_scale.z);
            // The order of bottom and top is swapped between opposite walls, which turns their
            // front faces opposite ways. The row walls below do the same.
            if (column == width - 1 && column != 0)
            {
                glVertex3f(x, 0.0f, z);
                glVertex3f(x, e, z);
            }
            else
            {
                glVertex3f(x, e, z);
                glVertex3f(x, 0.0f, z);
            }
        }
        glEnd();
    }
    // Lighting is off, so this slightly different shade is what sets the row walls apart from the
    // column walls.
    glColor4f(0.83f, 0.83f, 1.0f, 0.85f);
    for (const int row : {height - 1, 0})
    {
        if (row == height - 1 && height == 1 && row == 0)
            continue;
        const float z = float(1.0 - row * m_scale.z);
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= 2 * (width - 1); ++i)
        {
            const double x = i / 2.0;
            const float e = edgeAlongRow(row, x);
            const float px = float(x * m_scale.x);
            if (row == height - 1 && row != 0)
            {
                glVertex3f(px, e, z);
                glVertex3f(px, 0.0f, z);
            }
            else
            {
                glVertex3f(px, 0.0f, z);
                glVertex3f(px, e, z);
            }
        }
        glEnd();
    }
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glPopAttrib();
}

// Draws the surface with its coordinates as colours and reads one pixel back, so the accuracy is
// limited by the bits of the colour buffer. modelPoint is left unchanged when the result is false.
bool Image3D::Pick(RenderImage3D_Image& sceneImage, RenderImage3D& scene, const QPoint& point,
                   Point3D& modelPoint) const
{
    // The pick draws into and reads from the scene's own surface.
    if (!scene.MakeCurrent())
        return false;
    sceneImage.view.Apply(scene);
    // The tests below rely on the clear values: a background alpha other than 1, or a depth of 1.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The list is compiled once and reused. It holds copies of the vertices, so it has to be
    // replaced when the heights or scales change.
    if (sceneImage.GetPickList() == 0 || !glIsList(sceneImage.GetPickList()))
    {
        const unsigned list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        DrawSurface(scene, sceneImage.GetImage(), sceneImage.mapping, false, true);
        glEndList();
        sceneImage.SetPickList(list);
    }
    glCallList(sceneImage.GetPickList());
    const int viewportHeight = scene.viewport.bottom - scene.viewport.top + 1;
    // OpenGL counts rows from the bottom, the pane from the top: in a viewport 400 high, point row
    // 0 reads row 399.
    const int y = viewportHeight - 1 - point.y;
    float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glReadPixels(point.x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    if (RenderImage3D::HasAlpha())
    {
        if (rgba[3] != 1.0f)
            return false;
    }
    else
    {
        // Without an alpha channel the depth decides: anything drawn in front of the far plane is
        // nearer than 1.
        float depth = 1.0f;
        glReadPixels(point.x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        if (!(depth < 1.0f))
            return false;
    }
    // Turns the drawn z back into row * sz, the form PointToPixel expects: with sz = 0.01, row 30
    // is drawn at 0.7 and returns as 0.3.
    modelPoint = Point3D(rgba[0], rgba[1], 1.0f - rgba[2]);
    return true;
}
