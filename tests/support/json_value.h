// JsonValue: a small strict JSON reader for tests that check what karvela-cli
// prints with --json. parseJson throws std::runtime_error (with the offset) on
// anything that is not one complete JSON value; at() throws on a missing key or
// index, so a test that reads a field that is not there fails loudly.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karvela::test {

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool boolean() const;
    double number() const;
    const std::string& string() const;
    // Arrays and objects.
    std::size_t size() const;
    const JsonValue& at(std::size_t index) const;
    const JsonValue& at(const std::string& key) const;
    bool has(const std::string& key) const;
    // An object's keys in the order they were written.
    std::vector<std::string> keys() const;

private:
    friend class JsonParser;
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

JsonValue parseJson(std::string_view text);

}  // namespace karvela::test
