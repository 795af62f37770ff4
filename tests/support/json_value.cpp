/*
 * A small strict JSON reader for tests. JsonParser walks a string_view with one offset and builds
 * a JsonValue tree. The accessors throw std::runtime_error when asked for the wrong kind, a
 * missing index or a missing key. Objects keep their members as key/value pairs in document order
 * and refuse duplicate keys while parsing, and numbers become doubles through strtod. parseJson
 * reads a single value and refuses anything but whitespace after it.
 */
#include "support/json_value.h"

#include <cstdlib>
#include <stdexcept>

namespace karvela::test {

namespace {
// One message format serves every accessor that meets the wrong kind.
[[noreturn]] void wrongKind(const char* wanted) { throw std::runtime_error(std::string("JSON value is not ") + wanted); }
}  // namespace

bool JsonValue::boolean() const {
    if (kind_ != Kind::Bool) wrongKind("a boolean");
    return bool_;
}
double JsonValue::number() const {
    if (kind_ != Kind::Number) wrongKind("a number");
    return number_;
}
const std::string& JsonValue::string() const {
    if (kind_ != Kind::String) wrongKind("a string");
    return string_;
}
// Counts array items or object members; any other kind throws, and since wrongKind does not
// return, no return follows it.
std::size_t JsonValue::size() const {
    if (kind_ == Kind::Array) return items_.size();
    if (kind_ == Kind::Object) return members_.size();
    wrongKind("an array or object");
}
const JsonValue& JsonValue::at(std::size_t index) const {
    if (kind_ != Kind::Array) wrongKind("an array");
    if (index >= items_.size()) throw std::runtime_error("JSON array has no index " + std::to_string(index));
    return items_[index];
}
// A linear search in member order; duplicates are impossible because the parser refuses them.
const JsonValue& JsonValue::at(const std::string& key) const {
    if (kind_ != Kind::Object) wrongKind("an object");
    for (const auto& [k, v] : members_)
        if (k == key) return v;
    throw std::runtime_error("JSON object has no key " + key);
}
// Unlike at, a non-object answers false instead of throwing.
bool JsonValue::has(const std::string& key) const {
    if (kind_ != Kind::Object) return false;
    for (const auto& [k, v] : members_)
        if (k == key) return true;
    return false;
}
// Keys come back in document order.
std::vector<std::string> JsonValue::keys() const {
    if (kind_ != Kind::Object) wrongKind("an object");
    std::vector<std::string> out;
    for (const auto& [k, v] : members_) out.push_back(k);
    return out;
}

class JsonParser {
public:
    explicit JsonParser(std::string_view t) : t_(t) {}

    // Whitespace may follow the value; anything else fails with the offset of the first extra
    // character.
    JsonValue document() {
        JsonValue v = value();
        blank();
        if (i_ != t_.size()) fail("text after the value");
        return v;
    }

private:
    // The offset in the message is i_ at the moment of failure.
    [[noreturn]] void fail(const char* why) {
        throw std::runtime_error(std::string("JSON: ") + why + " at offset " + std::to_string(i_));
    }
    void blank() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) ++i_;
    }
    // The offset advances only on a full match; substr stops at the end of the text, so a short
    // tail simply does not match.
    bool literal(std::string_view word) {
        if (t_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }
    // The first non-blank character picks the kind; for null the value is returned as
    // default-constructed.
    JsonValue value() {
        blank();
        if (i_ >= t_.size()) fail("missing value");
        JsonValue v;
        const char c = t_[i_];
        if (c == '{') {
            v.kind_ = JsonValue::Kind::Object;
            ++i_;
            blank();
            // The comma expression steps past the brace and then returns the empty object.
            if (i_ < t_.size() && t_[i_] == '}') return ++i_, v;
            while (true) {
                blank();
                if (i_ >= t_.size() || t_[i_] != '"') fail("expected a key");
                std::string key = str();
                blank();
                if (i_ >= t_.size() || t_[i_] != ':') fail("expected ':'");
                ++i_;
                // Each new key is checked against all earlier ones before its value is parsed, so
                // {"a":1,"a":2} fails at the second key.
                for (const auto& [k, other] : v.members_)
                    if (k == key) fail("duplicate key");
                v.members_.emplace_back(std::move(key), value());
                blank();
                // After a comma the loop expects another key, so a trailing comma as in {"a":1,}
                // fails with "expected a key".
                if (i_ < t_.size() && t_[i_] == ',') { ++i_; continue; }
                if (i_ < t_.size() && t_[i_] == '}') return ++i_, v;
                fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            v.kind_ = JsonValue::Kind::Array;
            ++i_;
            blank();
            // Only an immediate ']' gives an empty array; [1,] fails when value() meets ']' as an
            // unexpected character.
            if (i_ < t_.size() && t_[i_] == ']') return ++i_, v;
            while (true) {
                v.items_.push_back(value());
                blank();
                if (i_ < t_.size() && t_[i_] == ',') { ++i_; continue; }
                if (i_ < t_.size() && t_[i_] == ']') return ++i_, v;
                fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            v.kind_ = JsonValue::Kind::String;
            v.string_ = str();
            return v;
        }
        if (literal("null")) return v;
        if (literal("true") || literal("false")) {
            v.kind_ = JsonValue::Kind::Bool;
            // After matching, the last two characters are "ue" for true and "se" for false, which
            // tells the two words apart.
            v.bool_ = t_[i_ - 1] == 'e' && t_[i_ - 2] == 'u';
            return v;
        }
        // Accepts an optional minus, digits, an optional fraction and an optional exponent:
        // "-1.5e+3" parses, "+1" and "1." fail, and leading zeros such as "01" are allowed.
        if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = i_;
            if (t_[i_] == '-') ++i_;
            auto digits = [&] {
                const std::size_t from = i_;
                while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
                if (i_ == from) fail("expected digits");
            };
            digits();
            if (i_ < t_.size() && t_[i_] == '.') ++i_, digits();
            if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
                ++i_;
                if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
                digits();
            }
            v.kind_ = JsonValue::Kind::Number;
            // strtod needs a terminated string, so the matched span is copied out of the view
            // first.
            v.number_ = std::strtod(std::string(t_.substr(start, i_ - start)).c_str(), nullptr);
            return v;
        }
        fail("unexpected character");
    }
    // Encodes a code point in one to four UTF-8 bytes; for example U+00E9 gives 0xC3 0xA9.
    static void utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Reads exactly four hex digits in either case, checking the length first so a cut-off escape
    // fails cleanly.
    unsigned hex4() {
        if (i_ + 4 > t_.size()) fail("short \\u escape");
        unsigned cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = t_[i_++];
            cp <<= 4;
            if (h >= '0' && h <= '9') cp |= h - '0';
            else if (h >= 'a' && h <= 'f') cp |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') cp |= h - 'A' + 10;
            else fail("bad \\u escape");
        }
        return cp;
    }
    std::string str() {
        ++i_;  // the opening quote
        std::string out;
        while (true) {
            if (i_ >= t_.size()) fail("unterminated string");
            const char c = t_[i_++];
            if (c == '"') return out;
            // Raw control characters below 0x20 must be escaped to appear in a string.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= t_.size()) fail("unterminated escape");
            const char e = t_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = hex4();
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        if (!literal("\\u")) fail("lone surrogate");
                        const unsigned low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail("bad surrogate pair");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    utf8(out, cp);
                    break;
                }
                default: fail("bad escape");
            }
        }
    }

    // A view only, so the text must outlive the parser; parseJson uses it only during the call.
    std::string_view t_;
    std::size_t i_ = 0;
};

JsonValue parseJson(std::string_view text) { return JsonParser(text).document(); }

}  // namespace karvela::test
