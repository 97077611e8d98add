#include "valuation/request/readers.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/valuation/failure_text.h"
#include "tests/valuation/plain_guard.h"
#include "valuation/request/member_mark.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

TEST(MemberMark, TellsApartNamesUpToSixteenBytes) {
    // Every byte of a name of at most 16 bytes lies in its first or last
    // eight, so changing any one byte, or the length alone, changes the mark.
    for (const std::string name : {"abcdefghijklmnop", "abcdefghijk", "abcdefgh", "abc"}) {
        const zv::member_mark mark(name);
        ASSERT_TRUE(mark.holds_whole_name());
        for (std::size_t i = 0; i < name.size(); ++i) {
            std::string other = name;
            other[i] = '\xe9';
            EXPECT_NE(zv::member_mark(other), mark) << name << " at " << i;
        }
        EXPECT_NE(zv::member_mark(name + '\0'), mark) << name;
        EXPECT_NE(zv::member_mark(name.substr(0, name.size() - 1)), mark) << name;
    }
}

// The guard also serves as the JSON library's own parse callback.
TEST(ParseGuard, WorksAsLibraryCallback) {
    EXPECT_EQ(failure_of([] { std::ignore = json::parse(R"({"a":{"b":1,"b":2}})", zv::parse_guard{}); }),
              "Duplicate JSON property.");
    EXPECT_EQ(failure_of([] {
                  std::ignore = json::parse(std::string(33, '[') + "1" + std::string(33, ']'), zv::parse_guard{});
              }),
              "Input nesting exceeds 32 levels.");
    EXPECT_EQ(json::parse(R"({"a":{"b":1},"b":[{"b":2}]})", zv::parse_guard{}).dump(), R"({"a":{"b":1},"b":[{"b":2}]})");
}

// The failure for a text, or "" when it parses, by each of the three paths
// that run the guard: our lexer (with the library behind it), the library's
// parser with our builder, and the library's own parse with the guard as
// its callback. All three must agree, and with the plain guard's verdict.
std::string guard_outcome(const std::string& text) {
    const std::string ours = failure_of([&] { std::ignore = zv::parse_request(text); });
    EXPECT_EQ(failure_of([&] { std::ignore = zv::parse_request_by_library(text); }), ours) << text;
    EXPECT_EQ(failure_of([&] { std::ignore = json::parse(text, zv::parse_guard{}); }), ours) << text;
    EXPECT_EQ(failure_of([&] { std::ignore = json::parse(text, zv::plain::name_guard{}); }), ours) << text;
    return ours;
}

std::string object_of(const std::vector<std::string>& names) {
    std::string text = "{";
    for (const std::string& name : names) text += (text.size() > 1 ? ",\"" : "\"") + name + "\":0";
    return text + "}";
}

// Names of `count` members, each `size` bytes, that share their first and
// last eight bytes and differ only in between (or, when short, anywhere).
std::vector<std::string> names_sharing_ends(std::size_t count, std::size_t size) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name(size, 'n');
        name[size / 2] = static_cast<char>('A' + i % 26);
        name[size / 2 - 1] = static_cast<char>('A' + i / 26);
        names.push_back(name);
    }
    return names;
}

TEST(ParseGuard, RefusesARepeatedNameOnlyWithinOneObject) {
    const std::string duplicate = "Duplicate JSON property.";
    std::vector<std::string> wide;
    for (int i = 0; i < 40; ++i) wide.push_back("member" + std::to_string(i));
    std::vector<std::string> wide_repeated = wide;
    wide_repeated.push_back("member7");
    std::vector<std::string> long_wide = names_sharing_ends(60, 24);
    std::vector<std::string> long_wide_repeated = long_wide;
    long_wide_repeated.push_back(long_wide[45]);
    std::vector<std::string> long_repeated_early = names_sharing_ends(5, 24);
    long_repeated_early.push_back(long_repeated_early[2]);
    const struct {
        std::string text;
        std::string failure;
    } cases[] = {
        {R"({"a":1,"a":2})", duplicate},
        {R"({"":1,"":2})", duplicate},
        {R"({"":1,"\u0000":2})", ""},
        {R"({"ab":1,"a\u0062":2})", duplicate},
        {"{\"caf\xC3\xA9\":1,\"caf\\u00e9\":2}", duplicate},
        {R"({"abcdefghijklmnop":1,"abcdefghijklmnop":2})", duplicate},
        {R"({"abcdefghijklmnopq":1,"abcdefghijklmnopq":2})", duplicate},
        {R"({"a":{"a":1},"b":{"a":1},"c":[{"a":1},{"a":2}]})", ""},
        {R"({"a":{"b":1},"a":2})", duplicate},
        {R"({"a":{"b":1,"b":2}})", duplicate},
        // The name is refused before its value is read.
        {R"({"a":1,"a":[1 2]})", duplicate},
        {object_of(wide), ""},
        {object_of(wide_repeated), duplicate},
        {object_of(long_wide), ""},
        {object_of(long_wide_repeated), duplicate},
        {object_of(long_repeated_early), duplicate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        EXPECT_EQ(guard_outcome(c.text), c.failure);
    }
}

// Names that differ in one byte are told apart at every length and place,
// whether the set is searched directly or through its table.
TEST(ParseGuard, TellsApartNamesThatDifferInOneByte) {
    for (std::size_t size = 1; size <= 40; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            std::string name(size, 'q');
            std::string other = name;
            other[at] = 'r';
            SCOPED_TRACE(other);
            std::vector<std::string> names(40);
            for (std::size_t i = 0; i < names.size(); ++i) names[i] = "filler" + std::to_string(i);
            for (const std::size_t place : {std::size_t{0}, std::size_t{38}}) {
                names[place] = name;
                names[place + 1] = other;
                EXPECT_EQ(guard_outcome(object_of(names)), "");
                names[place + 1] = name;
                EXPECT_EQ(guard_outcome(object_of(names)), "Duplicate JSON property.");
                names[place] = "filler" + std::to_string(place);
                names[place + 1] = "filler" + std::to_string(place + 1);
            }
        }
    }
}

// One parse's guard events, as a parser reports them.
struct guard_event {
    int depth;
    json::parse_event_t event;
    std::string key;
};

// Objects of generated members: names drawn from `names`, now and then one
// already used in the same object (just before or far back), objects of a
// few to a few hundred members, some nested past the depth limit.
class event_maker {
public:
    explicit event_maker(const std::vector<std::string>& names) : names_(names) {}

    std::vector<guard_event> request() {
        events_.clear();
        members_left_ = 600;
        deep_ = pick(20) == 0;
        object(0);
        return events_;
    }

private:
    void object(int depth) {
        events_.push_back({depth, json::parse_event_t::object_start, {}});
        const std::size_t sizes[] = {3, 12, 40, 300};
        const std::size_t members = std::min(members_left_, (deep_ ? 3 : pick(sizes[pick(4)])) + 1);
        members_left_ -= members;
        std::vector<std::size_t> used;
        for (std::size_t m = 0; m < members; ++m) {
            const bool repeat = !used.empty() && pick(4 * members) == 0;
            const std::size_t name = repeat ? used[pick(used.size())] : pick(names_.size());
            used.push_back(name);
            events_.push_back({depth + 1, json::parse_event_t::key, names_[name]});
            if (members_left_ > 0 && depth < 34 && (deep_ ? m == 0 : pick(6) == 0)) {
                object(depth + 1);
            } else {
                events_.push_back({depth + 1, json::parse_event_t::value, {}});
            }
        }
        events_.push_back({depth, json::parse_event_t::object_end, {}});
    }

    std::size_t pick(std::size_t below) { return std::uniform_int_distribution<std::size_t>(0, below - 1)(random_); }

    const std::vector<std::string>& names_;
    std::mt19937_64 random_{20261214};
    std::vector<guard_event> events_;
    std::size_t members_left_ = 0;
    bool deep_ = false;
};

// The event a guard refuses and its failure, or "" when it refuses none.
template <class Guard>
std::string refusal(const std::vector<guard_event>& events) {
    Guard guard;
    std::size_t i = 0;
    try {
        for (; i < events.size(); ++i) guard.check(events[i].depth, events[i].event, events[i].key);
    } catch (const std::invalid_argument& failure) {
        return std::to_string(i) + ": " + failure.what();
    }
    return "";
}

// The engine's guard gives the plain guard's verdict on every request:
// names of every length up to 40, many sharing a mark or differing in one
// byte, short and long objects (searched directly or through the table),
// and sets reused by one object after another at the same depth.
TEST(ParseGuard, AgreesWithThePlainGuardOnGeneratedRequests) {
    std::vector<std::string> names;
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string base(size, 'm');
        for (std::size_t i = 0; i < size; ++i) base[i] = static_cast<char>('a' + (i * 7 + size) % 26);
        names.push_back(base);
        for (std::size_t at = 0; at < size; ++at) {
            std::string other = base;
            other[at] = '_';
            names.push_back(other);
        }
    }
    const std::vector<std::string> lookalikes = names_sharing_ends(200, 30);
    names.insert(names.end(), lookalikes.begin(), lookalikes.end());
    event_maker maker(names);
    int refused = 0;
    int too_deep = 0;
    for (int round = 0; round < 1500; ++round) {
        const std::vector<guard_event> events = maker.request();
        const std::string plain = refusal<zv::plain::name_guard>(events);
        ASSERT_EQ(refusal<zv::parse_guard>(events), plain) << "request " << round;
        refused += plain.empty() ? 0 : 1;
        too_deep += plain.find("nesting") != std::string::npos ? 1 : 0;
    }
    // Every verdict is common, so that each is compared.
    EXPECT_GT(refused, 300);
    EXPECT_LT(refused, 1200);
    EXPECT_GT(too_deep, 20);
}

TEST(ParseRequest, KeepsMemberOrderOfLargeObjects) {
    std::string text = "{";
    for (int i = 0; i < 3000; ++i) text += (i ? ",\"" : "\"") + std::to_string(2999 - i) + "\":" + std::to_string(i);
    text += "}";
    const json parsed = zv::parse_request(text);
    EXPECT_EQ(parsed.dump(), text);
    EXPECT_EQ(parsed.at("0"), 2999);
    text.insert(text.size() - 1, ",\"1500\":0");
    EXPECT_EQ(failure_of([&] { zv::parse_request(text); }), "Duplicate JSON property.");
}

} // namespace
