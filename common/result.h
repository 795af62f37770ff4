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

// How a message is presented: an information, warning or error box.
enum class Severity { Information, Warning, Error };

// The failure side of a Result: the message the user should see and how it is
// presented. An empty message means the user cancelled a question: there is
// nothing to show.
struct Refusal {
    std::string message;
    Severity severity = Severity::Warning;
};

inline Refusal refuse(std::string message, Severity severity = Severity::Warning) {
    return Refusal{std::move(message), severity};
}
// The user answered a question with "no" or cancelled it: nothing was done and
// nothing is to be shown.
inline Refusal cancelledByUser() { return Refusal{}; }

// Success or a refusal with its message.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Refusal r) : error_(std::move(r)) {}  // NOLINT: implicit by design

    static Status ok() { return Status(); }
    bool isOk() const { return !error_.has_value(); }
    explicit operator bool() const { return isOk(); }
    // Refused without a message: the user cancelled.
    bool cancelled() const { return error_ && error_->message.empty(); }
    const std::string& message() const {
        static const std::string empty;
        return error_ ? error_->message : empty;
    }
    // Warning when ok (there is nothing to present).
    Severity severity() const { return error_ ? error_->severity : Severity::Warning; }
    // The refusal, to hand on; only when refused.
    const Refusal& refusal() const {
        assert(error_);
        return *error_;
    }

private:
    std::optional<Refusal> error_;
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
    bool cancelled() const { return !isOk() && message().empty(); }
    Severity severity() const { return isOk() ? Severity::Warning : std::get<Refusal>(data_).severity; }
    const Refusal& refusal() const {
        assert(!isOk());
        return std::get<Refusal>(data_);
    }
    Status status() const { return isOk() ? Status() : Status(refusal()); }

private:
    std::variant<T, Refusal> data_;
};

}  // namespace karvela

// Returns early from the enclosing function when a Status-like expression failed.
#define KARVELA_TRY(expr)                                                  \
    do {                                                                   \
        auto karvela_try_status_ = (expr);                                 \
        if (!karvela_try_status_.isOk())                                   \
            return karvela_try_status_.refusal();                          \
    } while (0)
