/*
 * Measures the frame rate of redrawing a full HD image pane in memory. Image, grey table and peak
 * centres are made once; each pass then fills a pixmap through the table, copies it over the whole
 * buffer and draws the outlines on top. The copy must come first, both because it would cover the
 * outlines and because it wipes those of the last frame, which XOR would otherwise cancel.
 */
#include "native/QPixmap.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "view/GlobalColorTable.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPeaks = 10000;

// One frame of an image pane: a 16-bit image through a 65536-entry grey table into a pixmap,
// the pixmap copied into the buffer, then 10,000 small peak outlines in XOR.
void BM_ImagePaneFrame(benchmark::State& state)
{
    std::mt19937 random(12);
    std::vector<std::uint16_t> image(std::size_t(kWidth) * kHeight);
    std::uniform_int_distribution<int> value(0, 65535);
    for (std::uint16_t& v : image)
        v = std::uint16_t(value(random));
    std::vector<std::uint32_t> grey(65536);
    for (int i = 0; i < 65536; ++i)
    {
        // The scale is inverted: 0 becomes white and 65,535 black. The high byte alone decides, so
        // 32,768 gives 255 - 128 = 127, or 0x7F7F7F.
        const std::uint32_t g = 255u - std::uint32_t(i >> 8);
        grey[std::size_t(i)] = (g << 16) | (g << 8) | g;
    }
    std::vector<QPoint> centers(kPeaks);
    std::uniform_int_distribution<int> x(0, kWidth - 1);
    std::uniform_int_distribution<int> y(0, kHeight - 1);
    for (QPoint& c : centers)
        c = QPoint(x(random), y(random));
    // Eight corners, with the first repeated as the ninth point so that the polyline closes.
    // Centres may lie on the border, so an outline can reach 4 pixels outside.
    const QPoint outline[] = {QPoint(-2, -4), QPoint(2, -4),  QPoint(4, -2),
                              QPoint(4, 2),   QPoint(2, 4),   QPoint(-2, 4),
                              QPoint(-4, 2),  QPoint(-4, -2), QPoint(-2, -4)};
    GlobalColorTable::Set(QDrawContext::kColorDefaultXor, QColor(255, 0, 0));

    XPixelBuffer buffer(kWidth, kHeight);
    QPixmap pixmap;
    QPoint shape[9];
    for (auto _ : state)
    {
        (void)pixmap.Create(kWidth, kHeight, kWidth);
        for (int row = 0; row < kHeight; ++row)
        {
            const std::uint16_t* in = image.data() + std::size_t(row) * kWidth;
            std::uint32_t* out = pixmap.GetRow(row);
            for (int col = 0; col < kWidth; ++col)
                out[col] = grey[in[col]];
        }
        XBufferDrawContext dc(buffer, nullptr);
        dc.DrawPixmap(pixmap, QRect(0, 0, kWidth - 1, kHeight - 1), 1.0, 1.0);
        dc.SetDefaultXorPen();
        for (const QPoint& c : centers)
        {
            for (int i = 0; i < 9; ++i)
                shape[i] = c + outline[i];
            dc.DrawPolyline(shape, 9);
        }
        benchmark::DoNotOptimize(buffer.GetRow(0));
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImagePaneFrame)->Unit(benchmark::kMillisecond);
} // namespace
