// The look of a cell: font, alignment, wrapping, orientation, number format,
// fill and border lines. Plain values compared as a whole, so that the writer
// can share one file format among every cell that looks the same.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace karvela::spreadsheet {

// A colour as 0xRRGGBB. Colour numbers kept in the Windows order (0x00BBGGRR:
// 255 is red, 10193664 is red 0, green 139, blue 155) come in through fromBgr.
struct Color {
    uint32_t rgb = 0;

    static constexpr Color hex(uint32_t rrggbb) { return Color{rrggbb & 0xFFFFFFu}; }
    static constexpr Color fromRgb(int r, int g, int b) {
        return Color{(static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
                     static_cast<uint32_t>(b & 0xFF)};
    }
    static constexpr Color fromBgr(uint32_t bgr) {
        return fromRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                       static_cast<int>((bgr >> 16) & 0xFF));
    }
    constexpr int red() const { return static_cast<int>((rgb >> 16) & 0xFF); }
    constexpr int green() const { return static_cast<int>((rgb >> 8) & 0xFF); }
    constexpr int blue() const { return static_cast<int>(rgb & 0xFF); }

    auto operator<=>(const Color&) const = default;
};

inline constexpr Color kBlack = Color::hex(0x000000);
inline constexpr Color kWhite = Color::hex(0xFFFFFF);

enum class HAlign { General, Left, Center, Right, CenterAcrossSelection };
enum class VAlign { Top, Center, Bottom };

// Text orientation: -90..90 degrees, or this value for vertical stacked text.
inline constexpr int kOrientationStacked = 255;

enum class LineStyle { None, Continuous, Double };
// LineWeight::None is the weight 0: no line.
enum class LineWeight { None, Hairline, Thin, Medium, Thick };

struct BorderLine {
    LineStyle style = LineStyle::None;
    LineWeight weight = LineWeight::Thin;
    Color color = kBlack;

    bool visible() const { return style != LineStyle::None && weight != LineWeight::None; }
    static BorderLine continuous(LineWeight w, Color c = kBlack) { return {LineStyle::Continuous, w, c}; }

    auto operator<=>(const BorderLine&) const = default;
};

// The border positions of a range. Outline is the four outer edges, Inside both
// inside directions.
enum class BorderIndex {
    DiagonalDown,
    EdgeLeft,
    EdgeTop,
    EdgeBottom,
    EdgeRight,
    InsideVertical,
    InsideHorizontal,
    Outline,
    Inside
};

// The four sides of one cell, for reading borders back.
enum class Side { Left, Top, Right, Bottom };

inline constexpr double kDefaultFontSize = 11;

struct CellStyle {
    std::string fontName;  // "" = the writer's default font
    double fontSize = kDefaultFontSize;
    bool bold = false;
    bool italic = false;
    std::optional<Color> fontColor;  // nullopt = automatic (black)
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool wrap = false;
    bool shrink = false;
    int orientation = 0;
    std::string numberFormat;    // "" = General
    std::optional<Color> fill;   // nullopt = no fill
    BorderLine diagonalDown;     // the other borders are lines shared between cells

    auto operator<=>(const CellStyle&) const = default;
};

}  // namespace karvela::spreadsheet
