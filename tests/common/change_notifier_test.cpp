// The subscriber list: order of delivery, and subscribers that come and go
// while an event is being delivered.
#include "common/change_notifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvela {
namespace {

TEST(ChangeNotifier, DeliversInSubscriptionOrderAndStopsAtUnsubscribe) {
    ChangeNotifier<int> notifier;
    std::vector<std::string> seen;
    const auto a = notifier.subscribe([&](int e) { seen.push_back("a" + std::to_string(e)); });
    const auto b = notifier.subscribe([&](int e) { seen.push_back("b" + std::to_string(e)); });
    // Each subscription gets its own token, and delivery follows subscription order: a before b.
    EXPECT_NE(a, b);
    notifier.publish(1);
    notifier.unsubscribe(a);
    notifier.unsubscribe(a);  // twice does nothing
    // Event 2 reaches only b, and event 3 reaches nobody once both are gone.
    notifier.publish(2);
    notifier.unsubscribe(b);
    EXPECT_TRUE(notifier.empty());
    notifier.publish(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2"}));
}

TEST(ChangeNotifier, ASubscriberRemovedDuringDeliveryIsNotCalledAndANewOneWaitsForTheNextEvent) {
    ChangeNotifier<int> notifier;
    std::vector<std::string> seen;
    // Zero until assigned below. The first subscriber captures it by reference, so it holds the
    // real token by the time event 1 is published.
    ChangeNotifier<int>::Token second = 0;
    notifier.subscribe([&](int e) {
        seen.push_back("first" + std::to_string(e));
        if (e == 1) {
            // Removing a later subscriber mid-delivery keeps it from being called for this very
            // event. The one added here is first called for event 2.
            notifier.unsubscribe(second);
            notifier.subscribe([&](int n) { seen.push_back("late" + std::to_string(n)); });
        }
    });
    second = notifier.subscribe([&](int e) { seen.push_back("second" + std::to_string(e)); });
    notifier.publish(1);
    notifier.publish(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"first1", "first2", "late2"}));
}

}  // namespace
}  // namespace karvela
