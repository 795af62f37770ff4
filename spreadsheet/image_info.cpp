/*
 * Reads a picture's pixel size and, when the header states it, its resolution from the header
 * bytes of a PNG or JPEG without decoding the picture. probeImage picks the format by its leading
 * signature and passes the whole buffer to probePng or probeJpeg, which each fill an ImageInfo.
 * be32 and be16 read big-endian values without bounds checks, so their callers test lengths first.
 */
#include "spreadsheet/image_info.h"

#include <cstdint>

namespace karvela::spreadsheet {

namespace {

uint32_t be32(std::string_view b, std::size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

uint32_t be16(std::string_view b, std::size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1]));
}

// 33 bytes hold the signature, the IHDR length and type, its 13 data bytes and its CRC; the width
// sits at 16 and the height at 20.
std::optional<ImageInfo> probePng(std::string_view b) {
    // Signature, then the IHDR chunk: length, "IHDR", width, height.
    if (b.size() < 33 || b.substr(12, 4) != "IHDR") return std::nullopt;
    ImageInfo info;
    info.type = ImageType::Png;
    const uint32_t w = be32(b, 16), h = be32(b, 20);
    if (w == 0 || h == 0 || w > 1000000 || h > 1000000) return std::nullopt;
    info.width = static_cast<int>(w);
    info.height = static_cast<int>(h);
    // Walk the chunks before the image data for pHYs (pixels per metre).
    std::size_t at = 8;
    // A chunk is a length, a type, its data and a CRC, so it takes 12 bytes more than its data; a
    // length running past the buffer stops the walk.
    while (at + 12 <= b.size()) {
        const uint32_t length = be32(b, at);
        const std::string_view type = b.substr(at + 4, 4);
        if (type == "IDAT" || type == "IEND") break;
        if (length > b.size() - at - 12) break;
        if (type == "pHYs" && length >= 9 && b[at + 8 + 8] == 1) {
            const uint32_t xppm = be32(b, at + 8), yppm = be32(b, at + 12);
            // Pixels per metre times 0.0254 is dots per inch, so 3780 gives 96.012.
            if (xppm > 0) info.dpiX = xppm * 0.0254;
            if (yppm > 0) info.dpiY = yppm * 0.0254;
        }
        at += 12 + length;
    }
    return info;
}

std::optional<ImageInfo> probeJpeg(std::string_view b) {
    ImageInfo info;
    info.type = ImageType::Jpeg;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
        const unsigned marker = static_cast<unsigned char>(b[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // Start-of-image, the restart markers and 0x01 have no length field, so only their two
        // marker bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const uint32_t length = be16(b, at + 2);
        // The length counts its own two bytes but not the marker, so a segment spans 2 + length
        // bytes from at.
        if (length < 2 || at + 2 + length > b.size()) return std::nullopt;
        if (marker == 0xE0 && length >= 14 && b.substr(at + 4, 5) == std::string_view("JFIF\0", 5)) {
            const unsigned units = static_cast<unsigned char>(b[at + 11]);
            const uint32_t dx = be16(b, at + 12), dy = be16(b, at + 14);
            // Unit 1 is dots per inch and unit 2 is dots per centimetre, so a density of 118 gives
            // 299.72 dpi; unit 0 keeps the 96 default.
            const double factor = units == 1 ? 1.0 : units == 2 ? 2.54 : 0.0;
            if (factor > 0 && dx > 0 && dy > 0) {
                info.dpiX = dx * factor;
                info.dpiY = dy * factor;
            }
        }
        // Start-of-frame markers (not DHT, JPG or DAC) carry the size.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // The frame header holds the precision, then the height and the width; the first frame
            // found ends the walk.
            if (length < 7) return std::nullopt;
            info.height = static_cast<int>(be16(b, at + 5));
            info.width = static_cast<int>(be16(b, at + 7));
            if (info.width == 0 || info.height == 0) return std::nullopt;
            return info;
        }
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // scan data before any frame
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageInfo> probeImage(std::string_view b) {
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return probePng(b);
    if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8)
        return probeJpeg(b);
    return std::nullopt;
}

}  // namespace karvela::spreadsheet
