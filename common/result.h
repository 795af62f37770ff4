// Result and Status: what a core operation hands back to its caller.
// A refusal carries the system's own message text, ready to be shown as it is;
// the core never shows anything itself, the window decides how to present it.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace karvela {

// The failure side of a Result: the message the user should see.
struct Refusal {
    std::string message;
};

inline Refusal refuse(std::string message) { return Refusal{std::move(message)}; }

// Success or a refusal with its message.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Refusal r) : error_(std::move(r.message)) {}  // NOLINT: implicit by design

    static Status ok() { return Status(); }
    bool isOk() const { return !error_.has_value(); }
    explicit operator bool() const { return isOk(); }
    const std::string& message() const {
        static const std::string empty;
        return error_ ? *error_ : empty;
    }

private:
    std::optional<std::string> error_;
};

// A value or a refusal with its message.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::move(value)) {}  // NOLINT: implicit by design
    Result(Refusal r) : data_(std::move(r)) {}     // NOLINT: implicit by design

    bool isOk() const { return std::holds_alternative<T>(data_); }
    explicit operator bool() const { return isOk(); }

    T& value() {
        assert(isOk());
        return std::get<T>(data_);
    }
    const T& value() const {
        assert(isOk());
        return std::get<T>(data_);
    }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& message() const {
        static const std::string empty;
        return isOk() ? empty : std::get<Refusal>(data_).message;
    }
    Status status() const { return isOk() ? Status() : Status(Refusal{message()}); }

private:
    std::variant<T, Refusal> data_;
};

}  // namespace karvela

// Returns early from the enclosing function when a Status-like expression failed.
#define KARVELA_TRY(expr)                                                  \
    do {                                                                   \
        auto karvela_try_status_ = (expr);                                 \
        if (!karvela_try_status_.isOk())                                   \
            return ::karvela::Refusal{karvela_try_status_.message()};      \
    } while (0)
