/*
 * Checks the order in which an Event calls its handlers, and what happens when handlers subscribe
 * or unsubscribe while it is being raised.
 */
#include "platform/event.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumen {
namespace {

TEST(Event, HandlersRunInOrderAndCanBeRemoved) {
    Event<int, const std::string&> changed;
    std::vector<std::string> seen;
    auto a = changed.Subscribe([&](int v, const std::string& s) { seen.push_back("a" + s + std::to_string(v)); });
    changed.Subscribe([&](int v, const std::string& s) { seen.push_back("b" + s + std::to_string(v)); });
    changed.Raise(1, "x");
    changed.Unsubscribe(a);
    changed.Raise(2, "y");
    EXPECT_EQ(seen, (std::vector<std::string>{"ax1", "bx1", "by2"}));
}

TEST(Event, HandlerRemovingAnotherDuringRaiseStopsIt) {
    Event<> ev;
    int secondCalls = 0;
    SubscriptionId second = 0;
    // Captures the id by reference: it is assigned only by the next Subscribe, but long before the
    // first Raise.
    ev.Subscribe([&] { ev.Unsubscribe(second); });
    second = ev.Subscribe([&] { ++secondCalls; });
    int added = 0;
    ev.Subscribe([&] { ev.Subscribe([&] { ++added; }); });
    ev.Raise();
    // The first handler removed it in the same raise, before its turn came.
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(added, 0);  // added during the raise: runs from the next one
    ev.Raise();
    EXPECT_EQ(added, 1);
}

}  // namespace
}  // namespace lumen
