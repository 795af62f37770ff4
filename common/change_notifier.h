// ChangeNotifier: the subscriber list a working state publishes its change events
// through (the editors' states, the timetable state). Views subscribe, keep the
// token and unsubscribe with it before they go. Subscribers are called in the
// order they subscribed, on the publishing thread, while the state is consistent.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace karvela {

template <typename Event>
class ChangeNotifier {
public:
    using Handler = std::function<void(const Event&)>;
    // Identifies one subscription; 0 is never handed out.
    using Token = int;

    // Adds a subscriber; returns the token that removes it again.
    Token subscribe(Handler handler) {
        const Token token = ++lastToken_;
        handlers_.emplace_back(token, std::move(handler));
        return token;
    }
    // Removes the subscription; an unknown or already removed token does nothing.
    void unsubscribe(Token token) {
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                       [token](const auto& entry) { return entry.first == token; }),
                        handlers_.end());
    }
    // Calls every subscriber with `event`. One that subscribes while the event is
    // being delivered gets the next event; one that is unsubscribed meanwhile is
    // not called any more.
    void publish(const Event& event) const {
        const auto snapshot = handlers_;
        for (const auto& entry : snapshot)
            if (subscribed(entry.first)) entry.second(event);
    }
    bool empty() const { return handlers_.empty(); }

private:
    bool subscribed(Token token) const {
        return std::any_of(handlers_.begin(), handlers_.end(), [token](const auto& e) { return e.first == token; });
    }

    std::vector<std::pair<Token, Handler>> handlers_;
    Token lastToken_ = 0;
};

}  // namespace karvela
