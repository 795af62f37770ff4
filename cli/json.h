// A small JSON writer for karvela-cli's machine-readable summaries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace karvela::cli {

// Every string of karvela-cli's JSON goes through this one encoder, so the
// output is always valid UTF-8: bytes that are not UTF-8 become U+FFFD, control
// characters and quotes are escaped.
std::string jsonString(std::string_view s);

// Builds one JSON object: {"a":1,"b":"x"}.
class JsonObject {
public:
    JsonObject& add(std::string_view key, int64_t value);
    JsonObject& add(std::string_view key, int value) { return add(key, static_cast<int64_t>(value)); }
    JsonObject& add(std::string_view key, double value);
    JsonObject& add(std::string_view key, bool value);
    JsonObject& add(std::string_view key, std::string_view value);
    JsonObject& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
    // The shortest decimal that reads back as the same double; null when not finite.
    JsonObject& addNumber(std::string_view key, double value);
    JsonObject& addNull(std::string_view key);
    // Adds an already encoded JSON value (an object or an array).
    JsonObject& addRaw(std::string_view key, std::string_view json);
    std::string str() const { return body_.empty() ? "{}" : "{" + body_ + "}"; }

private:
    void key(std::string_view k);
    std::string body_;
};

}  // namespace karvela::cli
