// Kelto's object and list pools: counts, reuse, hooks and the double-release report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "ui/ListPool.h"
#include "ui/ObjectPool.h"

namespace cattery {
namespace {

// Compared with the whole logged text below, so any change of wording in the pool's message fails
// the double-release test.
constexpr const char* kDoubleRelease =
    "Internal error. Trying to destroy object that is already released to pool.";

// Bundles the three counters so that one EXPECT_EQ checks them together. In each expected value
// here, all equals active plus inactive.
struct Counts {
    int32_t all, active, inactive;
    bool operator==(const Counts&) const = default;
};

template <class T>
Counts CountsOf(const Kelto::ObjectPool<T>& p) {
    return {p.countAll(), p.countActive(), p.countInactive()};
}

// GoogleTest picks this up to print a failed comparison as readable numbers.
std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "{all " << c.all << ", active " << c.active << ", inactive " << c.inactive << "}";
}

TEST(ObjectPool, CountsCreatesOnlyWhenEmptyAndReusesTheLastReturned) {
    Kelto::ObjectPool<std::string> pool;
    EXPECT_EQ(CountsOf(pool), (Counts{0, 0, 0}));

    std::string* a = pool.Get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CountsOf(pool), (Counts{1, 1, 0}));
    std::string* b = pool.Get();
    EXPECT_NE(a, b);
    EXPECT_EQ(CountsOf(pool), (Counts{2, 2, 0}));

    // Returning a before b makes the order visible: the idle objects are then a, b, and the next
    // Get must take b from the end.
    pool.Release(a);
    EXPECT_EQ(CountsOf(pool), (Counts{2, 1, 1}));
    pool.Release(b);
    EXPECT_EQ(CountsOf(pool), (Counts{2, 0, 2}));

    EXPECT_EQ(pool.Get(), b) << "most recently returned first";
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(CountsOf(pool), (Counts{2, 2, 0})) << "nothing new was created";
    // Both idle objects are out again, so this third Get has to create one, which moves the counts
    // from {2, 2, 0} to {3, 3, 0}.
    EXPECT_NE(pool.Get(), nullptr);
    EXPECT_EQ(CountsOf(pool), (Counts{3, 3, 0}));
}

TEST(ObjectPool, HooksSeeEveryHandOutAndReturn) {
    std::vector<std::string> events;
    // The hooks hold events by reference, so it is declared before the pool and outlives it.
    Kelto::ObjectPool<std::string> pool([&](std::string& s) { events.push_back("get " + s); },
                                        [&](std::string& s) {
                                            events.push_back("release " + s);
                                            // Changing the string after logging it leaves a mark:
                                            // the later "get idle" shows that the same object came
                                            // back with the hook's change intact.
                                            s = "idle";
                                        });
    std::string* s = pool.Get();
    *s = "used";
    pool.Release(s);
    EXPECT_EQ(pool.Get(), s);
    EXPECT_EQ(events, (std::vector<std::string>{"get ", "release used", "get idle"}));
}

TEST(ObjectPool, SecondReleaseIsReportedOnceAndDoesNotLendTheObjectTwice) {
    int releases = 0;
    Kelto::ObjectPool<std::string> pool({}, [&](std::string&) { ++releases; });
    std::string* a = pool.Get();
    LogCapture log;
    pool.Release(a);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // The pool must refuse this call completely: one log line, no second run of the release hook,
    // and counts of {1, 0, 1}.
    pool.Release(a);
    // Checks all captured lines, not just errors, and stops the test here if there are none, since
    // Lines()[0] is read next.
    ASSERT_EQ(log.Lines().size(), 1u) << log.All();
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text, kDoubleRelease);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(CountsOf(pool), (Counts{1, 0, 1})) << "the counts stay consistent";
    // Had the second release stored a again, both of these calls would return a.
    std::string* first = pool.Get();
    std::string* second = pool.Get();
    EXPECT_EQ(first, a);
    EXPECT_NE(second, a) << "two callers must not share one object";
}

// Its own element type, so the process-wide pool starts fresh for this test.
struct Vertex {
    float x = 0, y = 0;
};

TEST(ListPool, ListsComeBackEmptyWithTheirCapacity) {
    std::vector<Vertex>* list = Kelto::ListPool<Vertex>::Get();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty());
    // Gives the list both a size and a capacity of at least 100; after the round trip only the
    // capacity may remain.
    list->resize(100);
    Kelto::ListPool<Vertex>::Release(list);

    std::vector<Vertex>* again = Kelto::ListPool<Vertex>::Get();
    EXPECT_EQ(again, list);
    EXPECT_TRUE(again->empty());
    EXPECT_GE(again->capacity(), 100u);

    std::vector<Vertex>* other = Kelto::ListPool<Vertex>::Get();
    EXPECT_NE(other, again) << "a list still out is not handed out again";
    // Hand both lists back, because this pool is shared by the whole process and outlives the
    // test.
    Kelto::ListPool<Vertex>::Release(other);
    Kelto::ListPool<Vertex>::Release(again);
}

}  // namespace
}  // namespace cattery
