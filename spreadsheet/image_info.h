// Reads the size and resolution of a PNG or JPEG image from its header, the
// way the .xlsx writer will size it, without decoding the picture.
#pragma once

#include <optional>
#include <string_view>

#include "spreadsheet/worksheet.h"

namespace karvela::spreadsheet {

struct ImageInfo {
    ImageType type = ImageType::Png;
    int width = 0;  // pixels
    int height = 0;
    double dpiX = 96;  // 96 when the image does not say
    double dpiY = 96;
};

// nullopt for bytes that are no PNG or JPEG image with a positive size.
std::optional<ImageInfo> probeImage(std::string_view bytes);

}  // namespace karvela::spreadsheet
