#pragma once
// The common interface of the module's raster images; by itself a window onto another image.

#include <memory>
#include <string>

/// A raster image addressed (column x, row y), row 0 at the top. A plain CBaseImg holds no pixels:
/// it is a window onto part of its parent and forwards every access with its offsets added. No
/// operation checks coordinates: callers keep them inside.
class CBaseImg
{
public:
    CBaseImg(int height, int width, int yOffset, int xOffset, CBaseImg* parent, int readOnly);
    virtual ~CBaseImg() = default; // a window touches neither its parent nor the pixels
    CBaseImg(const CBaseImg&) = delete;
    CBaseImg& operator=(const CBaseImg&) = delete;

    /// Writes the image as a grey picture for inspection (see CdisplayGelImgDlg).
    virtual void Display(const std::string& caption) const;
    /// A window onto (x, y, width, height) of this image with this image's read-only flag.
    virtual std::unique_ptr<CBaseImg> CreateSubImage(int x, int y, int width, int height);
    virtual int GetHeight() const { return m_height; }
    virtual int GetWidth() const { return m_width; }
    virtual double GetPixel(int x, int y) const;
    virtual void SetPixel(int x, int y, double value);
    /// The start of the pixel buffer (without offsets), or null.
    virtual void* GetData();
    /// Copies source with its (0, 0) at (x, y); 0 when read-only or when it does not fit.
    virtual int Paste(const CBaseImg& source, int x, int y);
    virtual double GetMax() const;
    virtual double GetMin() const;
    virtual void UpdateMinMax();

    /// count pixels of row y from column x as doubles, as GetPixel gives them.
    virtual void ReadRow(int y, int x, double* values, int count) const;
    /// Sets count pixels of row y from column x, converting as SetPixel does.
    virtual void WriteRow(int y, int x, const double* values, int count);

    int IsReadOnly() const { return m_readOnly; }
    int GetXOffset() const { return m_xOffset; }
    int GetYOffset() const { return m_yOffset; }
    CBaseImg* GetParent() const { return m_parent; }

protected:
    CBaseImg* m_parent;
    int m_yOffset;
    int m_xOffset;
    int m_width;
    int m_height;
    int m_readOnly;
};
