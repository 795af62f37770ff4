/*
 * Writes JSON text by hand: jsonString quotes and escapes UTF-8 text, and JsonObject appends
 * "key":value pairs to body_, with each add returning the object so calls chain.
 */
#include "cli/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/text.h"

namespace karvela::cli {

// Walks the text one code point at a time; a character needing no escape is copied as its own
// bytes from at to i.
std::string jsonString(std::string_view s) {
    std::string out = "\"";
    out.reserve(s.size() + 2);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        const int32_t cp = utf8Decode(s, i);
        if (cp < 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD stands for a byte that is not UTF-8
            continue;
        }
        switch (cp) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        // Control characters (C0, DEL, C1) and the two line separators that
        // some JSON consumers take for line ends are written as escapes.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
            out += buf;
        } else {
            out.append(s.substr(at, i - at));
        }
    }
    return out + "\"";
}

void JsonObject::key(std::string_view k) {
    // A comma goes before every key but the first, since body_ is empty only until the first key
    // is written.
    if (!body_.empty()) body_ += ",";
    body_ += jsonString(k) + ":";
}

JsonObject& JsonObject::add(std::string_view k, int64_t value) {
    key(k);
    body_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::add(std::string_view k, double value) {
    key(k);
    // JSON has no NaN or infinity, so those are written as null.
    if (!std::isfinite(value)) {
        body_ += "null";
    } else {
        char buf[64];
        // %.6g keeps six significant digits: 3.14159265 becomes 3.14159, unlike addNumber's
        // shortest exact form.
        std::snprintf(buf, sizeof buf, "%.6g", value);
        body_ += buf;
    }
    return *this;
}

JsonObject& JsonObject::add(std::string_view k, bool value) {
    key(k);
    body_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::add(std::string_view k, std::string_view value) {
    key(k);
    body_ += jsonString(value);
    return *this;
}

JsonObject& JsonObject::addNumber(std::string_view k, double value) {
    key(k);
    if (!std::isfinite(value)) {
        body_ += "null";
    } else {
        char buf[64];
        // to_chars without a format gives the shortest text that reads back as the same double.
        const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
        body_.append(buf, end);
    }
    return *this;
}

JsonObject& JsonObject::addNull(std::string_view k) {
    key(k);
    body_ += "null";
    return *this;
}

// The text is appended unchecked, so it must already be valid JSON.
JsonObject& JsonObject::addRaw(std::string_view k, std::string_view json) {
    key(k);
    body_ += json;
    return *this;
}

}  // namespace karvela::cli
