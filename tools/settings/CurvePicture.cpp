#include "settings/CurvePicture.h"

#include <algorithm>
#include <array>

namespace WT {

namespace {

constexpr int panelWidth = 480, panelHeight = 630;
constexpr int plotLeft = 90, plotTop = 100, plotSize = 360;
constexpr int textRoom = panelWidth - 32, lineStep = 20;
constexpr int columns = 3;

const Rgb ink{33, 33, 33}, frameGrey{150, 150, 150}, gridGrey{228, 228, 228}, diagonalGrey{170, 170, 170};

// Drops characters from the end until the text is at most `room` pixels wide; the result may be
// empty.
std::string fitted(const std::string& text, int scale, int room) {
    std::string out = text;
    while (!out.empty() && Canvas::textWidth(out, scale) > room) out.pop_back();
    return out;
}

// Writes the text at scale 2 in lines broken between words, at most
// `lines` of them; the last one is cut if the text goes on.
void wrapped(Canvas& canvas, int x, int y, const std::string& text, int lines, Rgb colour) {
    std::string rest = text;
    for (int line = 0; line < lines && !rest.empty(); ++line) {
        std::string part = fitted(rest, 2, textRoom);
        const size_t space = part.size() < rest.size() ? part.rfind(' ') : std::string::npos;
        if (line + 1 < lines && space != std::string::npos && space > 0) part.resize(space);
        canvas.text(x, y + line * lineStep, part, 2, colour);
        rest.erase(0, part.size());
        while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    }
}

void drawAxes(Canvas& canvas, const CurvePanel& p, uint32_t levels) {
    const double size = p.right - p.left;
    for (int i = 0; i <= 4; ++i) {
        const int offset = static_cast<int>(size * i / 4);
        // Widened to 64 bits because levels * 4 may not fit in 32. With 1023 levels the labels are
        // 0, 255, 511, 767 and 1023.
        const std::string label = std::to_string(uint64_t(levels) * i / 4);
        canvas.fill(p.left + offset, p.top, 1, p.bottom - p.top, gridGrey);
        canvas.fill(p.left, p.bottom - offset, p.right - p.left, 1, gridGrey);
        canvas.text(p.left + offset - Canvas::textWidth(label, 2) / 2, p.bottom + 10, label, 2, ink);
        canvas.text(p.left - 8 - Canvas::textWidth(label, 2), p.bottom - offset - Canvas::textHeight(2) / 2, label, 2,
                    ink);
    }
    // The + 1 takes in the last pixel: the plot runs from left to right and top to bottom
    // inclusive, so the corners close.
    for (auto [x, y, w, h] : {std::array<int, 4>{p.left, p.top, p.right - p.left + 1, 1},
                              {p.left, p.bottom, p.right - p.left + 1, 1},
                              {p.left, p.top, 1, p.bottom - p.top + 1},
                              {p.right, p.top, 1, p.bottom - p.top + 1}})
        canvas.fill(x, y, w, h, frameGrey);
    const std::string across = "pressure as the pen reports it";
    canvas.text((p.left + p.right - Canvas::textWidth(across, 2)) / 2, p.bottom + 36, across, 2, ink);
    const std::string up = "pressure the program gets";
    canvas.text(p.left - 84, (p.top + p.bottom + Canvas::textWidth(up, 2)) / 2, up, 2, ink, true);
}

void drawPanel(Canvas& canvas, CurvePanel& p, uint32_t levels, int originX, int originY) {
    p.left = originX + plotLeft;
    p.top = originY + plotTop;
    p.right = p.left + plotSize;
    p.bottom = p.top + plotSize;
    const int titleScale = Canvas::textWidth(p.title, 3) <= panelWidth - 32 ? 3 : 2;
    canvas.text(originX + 16, originY + 16, fitted(p.title, titleScale, panelWidth - 32), titleScale, p.colour);
    wrapped(canvas, originX + 16, originY + 48, p.detail, 2, ink);
    drawAxes(canvas, p, levels);
    auto x = [&](uint32_t v) { return p.left + double(plotSize) * v / levels; };
    auto y = [&](uint32_t v) { return p.bottom - double(plotSize) * v / levels; };
    canvas.segment(x(0), y(0), 1.0, x(levels), y(levels), 1.0, diagonalGrey);
    // Unchanged points small, changed ones large and on top.
    for (bool changed : {false, true})
        for (const CurvePoint& point : p.points)
            if (point.changed == changed && (point.in || point.out))
                canvas.segment(x(point.in), y(point.out), changed ? 4.0 : 2.5, x(point.in), y(point.out),
                               changed ? 4.0 : 2.5, p.colour);
    const int legendY = p.bottom + 70;
    canvas.segment(originX + 24, legendY + 7, 1.0, originX + 52, legendY + 7, 1.0, diagonalGrey);
    canvas.text(originX + 60, legendY, "unchanged", 2, ink);
    // A dot for the changed pressures only where there are some.
    if (pressureChanges(p) > 0) {
        canvas.segment(originX + 200, legendY + 7, 4.0, originX + 200, legendY + 7, 4.0, p.colour);
        canvas.text(originX + 212, legendY, "changed", 2, ink);
    }
    wrapped(canvas, originX + 16, legendY + 26, p.note, 3, ink);
}

} // namespace

size_t pressureChanges(const CurvePanel& panel) {
    size_t n = 0;
    for (const CurvePoint& point : panel.points) n += point.in != point.out;
    return n;
}

bool drawCurves(std::vector<CurvePanel>& panels, uint32_t levels, const std::wstring& path, uint32_t& width,
                uint32_t& height) {
    // An empty list still gives a canvas of one blank panel. Seven panels make 3 across and (7 +
    // 2) / 3 = 3 rows, 1440 by 1680 pixels.
    const int count = static_cast<int>(std::max<size_t>(panels.size(), 1));
    const int across = std::min(count, columns), rows = (count + columns - 1) / columns;
    width = static_cast<uint32_t>(across * panelWidth);
    height = static_cast<uint32_t>(rows * panelHeight);
    Canvas canvas(width, height);
    for (int i = 0; i < static_cast<int>(panels.size()); ++i)
        drawPanel(canvas, panels[i], levels, (i % columns) * panelWidth, (i / columns) * panelHeight);
    return canvas.writePng(path);
}

} // namespace WT
