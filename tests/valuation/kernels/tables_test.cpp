/*
 * Tests table lookup and the reading of tables from JSON. A table_snapshot holds increasing keys,
 * matching values, an interpolation mode and a boundary policy. table_lookup turns one key into a
 * value plus the two keys around it and the fraction between them. read_table_snapshot and
 * read_table_snapshots check and collect parsed tables into a table_set keyed by id. The accessors
 * and table_by_id then pick the lookup key from each table's axis. Failures are compared as exact
 * message text, so the order of checks and the wording are part of what is tested.
 */
#include "valuation/kernels/tables.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "valuation/model/kernel_inputs.h"

namespace zv = zrval::projection;
using zv::json;

namespace {

// Catches std::exception broadly, so messages from the json library are compared too.
template <class F>
std::string failure_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

// The axis is left at its default; table_lookup does not need it.
zv::table_snapshot make(std::vector<double> keys, std::vector<double> values, zv::interpolation_mode mode,
                        zv::boundary_policy boundary) {
    zv::table_snapshot t;
    t.keys = std::move(keys);
    t.values = std::move(values);
    t.interpolation = mode;
    t.boundary = boundary;
    return t;
}

using M = zv::interpolation_mode;
using B = zv::boundary_policy;

// Every mode under both boundary policies, inside, on and outside the keys.
TEST(TableLookup, ModesAndBoundaries) {
    struct Case {
        M mode;
        B boundary;
        double key;
        double value, lower, upper, fraction;
        const char* failure;
    };
    // Compound interpolation is geometric: halfway between 0.02 and 0.04 is exp of the mean of the
    // logs, sqrt(0.0008) ≈ 0.0283.
    const double compound_mid = std::exp(zv::exact_lerp(std::log(0.02), std::log(0.04), 0.5));
    // Worked values: linear at 62.5 gives 0.01 + 0.5 * 0.01 = 0.015; at 66, 0.02 + 0.2 * 0.02 =
    // 0.024. Hold outside the keys reports the edge key as both bounds with fraction 0. An
    // infinite key fails even under hold.
    const Case cases[] = {
        // Exact hits give fraction 0 in every mode.
        {M::exact, B::error, 65, 0.02, 65, 65, 0, nullptr},
        {M::step, B::error, 65, 0.02, 65, 65, 0, nullptr},
        {M::linear, B::error, 65, 0.02, 65, 65, 0, nullptr},
        {M::compound, B::error, 65, 0.02, 65, 65, 0, nullptr},
        {M::exact, B::hold, 62.5, 0, 0, 0, 0, "No exact table key."},
        // Step keeps the lower value but reports the true fraction.
        {M::step, B::error, 62.5, 0.01, 60, 65, 0.5, nullptr},
        {M::linear, B::error, 62.5, 0.015, 60, 65, 0.5, nullptr},
        {M::linear, B::hold, 66, 0.024, 65, 70, 0.2, nullptr},
        {M::compound, B::error, 67.5, compound_mid, 65, 70, 0.5, nullptr},
        // Outside the keys.
        {M::linear, B::hold, 59, 0.01, 60, 60, 0, nullptr},
        {M::linear, B::hold, 71, 0.04, 70, 70, 0, nullptr},
        {M::step, B::error, 59, 0, 0, 0, 0, "Lookup outside table range."},
        {M::compound, B::error, 70.5, 0, 0, 0, 0, "Lookup outside table range."},
        {M::linear, B::hold, std::numeric_limits<double>::infinity(), 0, 0, 0, 0, "Lookup key must be finite."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << " boundary "
                                          << static_cast<int>(c.boundary) << " key " << c.key);
        const auto t = make({60, 65, 70}, {0.01, 0.02, 0.04}, c.mode, c.boundary);
        if (c.failure != nullptr) {
            EXPECT_EQ(failure_of([&] { zv::table_lookup(t, c.key); }), c.failure);
            continue;
        }
        const auto r = zv::table_lookup(t, c.key);
        EXPECT_DOUBLE_EQ(r.value, c.value);
        EXPECT_EQ(r.lower_key, c.lower);
        EXPECT_EQ(r.upper_key, c.upper);
        EXPECT_DOUBLE_EQ(r.fraction, c.fraction);
    }
}

// Only the two bracketing values must be positive. An exact hit on 0 is fine, 1.5 lies between 0
// and 0.5 and fails, and 2.5 lies between 0.5 and 1.
TEST(TableLookup, CompoundNeedsPositiveNeighboursOnly) {
    const auto t = make({1, 2, 3}, {0.0, 0.5, 1.0}, M::compound, B::error);
    EXPECT_EQ(zv::table_lookup(t, 1).value, 0.0); // exact hit on a zero value
    EXPECT_EQ(failure_of([&] { zv::table_lookup(t, 1.5); }), "Compound interpolation requires positive values.");
    EXPECT_NO_THROW(zv::table_lookup(t, 2.5));
}

TEST(TableLookup, OneKeyTable) {
    EXPECT_EQ(zv::table_lookup(make({5}, {0.3}, M::exact, B::error), 5).value, 0.3);
    // With one key, hold returns its value on either side; under error, any other key fails.
    EXPECT_EQ(zv::table_lookup(make({5}, {0.3}, M::linear, B::hold), 4).value, 0.3);
    EXPECT_EQ(failure_of([] { zv::table_lookup(make({5}, {0.3}, M::linear, B::error), 6); }),
              "Lookup outside table range.");
}

// The table rules are applied at lookup time as well as when the table is read, so a snapshot
// built in code is checked too.
TEST(TableLookup, TableRulesCheckedOnLookup) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(failure_of([] { zv::table_lookup(make({}, {}, M::exact, B::hold), 1); }),
              "Table needs 1..2400 matching keys and values.");
    EXPECT_EQ(failure_of([] { zv::table_lookup(make({1, 2}, {1}, M::exact, B::hold), 1); }),
              "Table needs 1..2400 matching keys and values.");
    EXPECT_EQ(failure_of([&] { zv::table_lookup(make({1, nan}, {1, 2}, M::exact, B::hold), 1); }),
              "Table key must be finite.");
    EXPECT_EQ(failure_of([&] { zv::table_lookup(make({1, 2}, {1, nan}, M::exact, B::hold), 1); }),
              "Table value must be finite.");
    EXPECT_EQ(failure_of([] { zv::table_lookup(make({1, 1}, {1, 2}, M::exact, B::hold), 1); }),
              "Table keys must be strictly increasing.");
}

TEST(ExactLerp, OneRoundingAndMonotonic) {
    // a + t(b - a) with one rounding: rounding the product first gives
    // 0.32642880412371134 here.
    EXPECT_EQ(zv::exact_lerp(0.27000000000000002, 0.47200000000000003, 0.27935051546391754),
              0.32642880412371139);
    // At t = 1 the result is exactly b, and the last check shows it never passes b.
    EXPECT_EQ(zv::exact_lerp(1.0, 3.0, 1.0), 3.0);
    EXPECT_EQ(zv::exact_lerp(-2.0, 2.0, 0.25), -1.0);
    // Never beyond b.
    EXPECT_LE(zv::exact_lerp(1.0, 1.0000000000000002, 0.9999999999999999), 1.0000000000000002);
}

TEST(TableSnapshot, ReadingRules) {
    struct Case {
        const char* snapshot;
        const char* failure;
    };
    const Case cases[] = {
        {R"({"keys":[1,2],"values":[3,4]})", nullptr},
        {R"({"id":"x","label":"l","axis":"Age","keys":[1],"values":[3],"interpolation":"Step","boundary":"Hold",)"
         R"("sourceHash":"h"})",
         nullptr},
        {R"({"keys":[1],"values":[3],"extra":1})", "Unknown input property: extra"},
        {R"([1])", "Expected an object."},
        {R"({"values":[3]})", "[json.exception.out_of_range.403] key 'keys' not found"},
        {R"({"keys":[1,"2"],"values":[3,4]})", "keys must contain numbers."},
        {R"({"keys":[1,2],"values":3})", "values exceeds array limit."},
        {R"({"keys":[1],"values":[3],"interpolation":"linear"})", "Unknown interpolation: linear"},
        {R"({"keys":[1],"values":[3],"interpolation":2})", "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"keys":[1],"values":[3],"boundary":"Clamp"})", "Unknown table boundary policy."},
        {R"({"keys":[],"values":[]})", "Empty table."},
        {R"({"keys":[1,2],"values":[3]})", "Table needs 1..2400 matching keys and values."},
        {R"({"keys":[1,1],"values":[3,4]})", "Table keys must be strictly increasing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snapshot);
        const json value = json::parse(c.snapshot);
        if (c.failure == nullptr) {
            EXPECT_NO_THROW(zv::read_table_snapshot(value));
        } else {
            EXPECT_EQ(failure_of([&] { zv::read_table_snapshot(value); }), c.failure);
        }
    }
    // 2400 entries are accepted. The 2401st key fails on the array limit before any check on
    // values.
    json big = {{"keys", json::array()}, {"values", json::array()}};
    for (int i = 0; i < 2400; ++i) {
        big["keys"].push_back(i);
        big["values"].push_back(0.5);
    }
    EXPECT_EQ(zv::read_table_snapshot(big).keys.size(), 2400u);
    big["keys"].push_back(2400);
    big["values"].push_back(0.5);
    EXPECT_EQ(failure_of([&] { zv::read_table_snapshot(big); }), "keys exceeds array limit.");
}

// A linear table from (0, 0.1) to (10, 0.2), so key 5 gives 0.15 and key 2 gives 0.12; a null axis
// leaves the member out.
json table_entry(const std::string& id, const char* axis) {
    json t = {{"id", id}, {"keys", {0, 10}}, {"values", {0.1, 0.2}}, {"interpolation", "Linear"}};
    if (axis != nullptr) t["axis"] = axis;
    return t;
}

TEST(TableSet, ReadingRules) {
    json request = {{"tables", json::array()}};
    EXPECT_EQ(zv::read_table_snapshots(request).size(), 0u);

    // An id of 160 characters is accepted, while 161 characters gets the nonempty-and-unique
    // message.
    const std::string long_id(161, 'x');
    struct Case {
        json tables;
        const char* failure;
    };
    const Case cases[] = {
        {json::array({table_entry("a", "Age"), table_entry("b", "Year")}), nullptr},
        {json::array({table_entry(std::string(160, 'x'), "Age")}), nullptr},
        {json::array({table_entry(long_id, "Age")}), "Table IDs must be nonempty and unique."},
        {json::array({table_entry("", "Age")}), "Table IDs must be nonempty and unique."},
        {json::array({table_entry("a", "Age"), table_entry("a", "Age")}), "Table IDs must be nonempty and unique."},
        {json::array({table_entry("a", nullptr)}), "Unsupported axis: "},
        {json::array({table_entry("a", "age")}), "Unsupported axis: age"},
        {json::array({json{{"id", 3}}}), "id must be text."},
        {json::array({json{{"keys", {1}}}}), "[json.exception.out_of_range.403] key 'id' not found"},
        {json::array({1}), "[json.exception.type_error.304] cannot use at() with number"},
        {json{{"a", 1}}, "Tables must be an array of at most 1000 snapshots."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tables.dump());
        request["tables"] = c.tables;
        if (c.failure == nullptr) {
            EXPECT_EQ(zv::read_table_snapshots(request).size(), c.tables.size());
        } else {
            EXPECT_EQ(failure_of([&] { zv::read_table_snapshots(request); }), c.failure);
        }
    }
    json many = json::array();
    for (int i = 0; i < 1001; ++i) many.push_back(table_entry("t" + std::to_string(i), "Age"));
    request["tables"] = many;
    EXPECT_EQ(failure_of([&] { zv::read_table_snapshots(request); }),
              "Tables must be an array of at most 1000 snapshots.");
    // Removing the 1001st entry leaves exactly the limit of 1000.
    many.erase(many.size() - 1);
    request["tables"] = many;
    EXPECT_EQ(zv::read_table_snapshots(request).size(), 1000u);
}

TEST(TableSet, AccessorsSelectKeyByAxis) {
    const json request = {{"tables",
                           {table_entry("age", "Age"), table_entry("svc", "Service"), table_entry("yr", "Year"),
                            table_entry("dur", "Duration")}}};
    const zv::table_set set = zv::read_table_snapshots(request);
    // The four numbers are age, service, year and duration; the table's axis picks which one is
    // used.
    EXPECT_DOUBLE_EQ(zv::require_table_snapshot(set, "age", 5, 0, 0, 0), 0.15);
    EXPECT_DOUBLE_EQ(zv::require_table_snapshot(set, "svc", 0, 5, 0, 0), 0.15);
    EXPECT_DOUBLE_EQ(zv::require_table_snapshot(set, "yr", 0, 0, 5, 0), 0.15);
    EXPECT_DOUBLE_EQ(zv::require_table_snapshot(set, "dur", 0, 0, 0, 5), 0.15);
    EXPECT_EQ(failure_of([&] { zv::require_table_snapshot(set, "none", 0, 0, 0, 0); }),
              "Required table snapshot missing: none");
    EXPECT_EQ(failure_of([&] { zv::require_table_snapshot(set, "age", 11, 0, 0, 0); }),
              "Lookup outside table range.");

    // At a month: the year key is the calendar year of the month's date and
    // the duration key months / 12.
    const std::vector<zv::civil_date> dates = {{2026, 1, 1}, {2026, 2, 1}, {2026, 3, 1}};
    const zv::projection_tables at_month{set, dates};
    // The year key for month 1 is 2026, beyond the yr table's keys of 0..10.
    EXPECT_EQ(failure_of([&] { zv::table_value_at_month(at_month, "yr", 1, 0, 0); }),
              "Lookup outside table range.");
    // Month 2 is 2/12 of a year in, so the duration table gives 0.1 + 0.1 * (2/12) / 10.
    EXPECT_DOUBLE_EQ(zv::table_value_at_month(at_month, "dur", 2, 0, 0), 0.1 + 0.1 * (2.0 / 12.0) / 10.0);
    EXPECT_DOUBLE_EQ(zv::table_value_at_month(at_month, "age", 2, 2.5, 0), 0.125);

    // A participant's own table members: absent or empty gives 0.
    const std::vector<double> ages = {1, 2, 3}, services = {4, 5, 6};
    const json participant = {{"retirementTable", "age"}, {"terminationTable", ""}, {"disabilityTable", 7}};
    // Month 1 with ages {1,2,3} gives age 2, so the retirement table reads 0.12.
    const zv::participant_table_context context{at_month, 1, ages, services};
    const auto rate = [&](const char* member) {
        return zv::lookup_snapshot_value(context, zv::read_participant_rate_table(participant, member));
    };
    EXPECT_DOUBLE_EQ(rate("retirementTable"), 0.12);
    // An empty id and a missing member both give 0, while a non-text value fails.
    EXPECT_EQ(rate("terminationTable"), 0.0);
    EXPECT_EQ(rate("mortalityTable"), 0.0);
    EXPECT_EQ(failure_of([&] { rate("disabilityTable"); }), "disabilityTable must be text.");
}

// A table kept across lookups gives what a fresh lookup gives, also after
// the key leaves a kept step interval (up, down, onto a key, out of range).
TEST(TableSet, KeptTableAgreesWithFreshLookups) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The sweep moves up and down through the step intervals, lands on key 60, leaves the range on
    // both sides, hits NaN, then returns inside.
    const std::vector<double> sweep = {50, 55, 57.5, 59.99, 60, 60.01, 65, 49, 44.5, 80, 90, 95, 70.5, 40, 55, nan, 56};
    for (const B boundary : {B::hold, B::error}) {
        for (const M mode : {M::step, M::linear}) {
            zv::table_set set;
            zv::table_snapshot table = make({40, 50, 60, 70, 80}, {0.01, 0.02, 0.04, 0.08, 0.16}, mode, boundary);
            table.axis = "Age";
            set.insert("t", std::move(table));
            zv::table_by_id kept{set, "t"};
            for (const double key : sweep) {
                SCOPED_TRACE(key);
                // The failure text and the value must both match a lookup made from the table
                // itself.
                const std::string fresh = failure_of([&] { zv::table_lookup(set.at("t"), key); });
                const std::string held = failure_of([&] { kept.value_at(key); });
                EXPECT_EQ(held, fresh);
                if (fresh == "(no failure)") {
                    EXPECT_EQ(kept.value_at(key), zv::table_lookup(set.at("t"), key).value);
                }
            }
        }
    }
    zv::table_set empty;
    // Construction with an unknown id does not throw; the missing-table message comes only from
    // value_at.
    zv::table_by_id missing{empty, "none"};
    EXPECT_EQ(failure_of([&] { missing.value_at(1); }), "Required table snapshot missing: none");
}

TEST(TableSet, MaxPoints) {
    std::vector<double> points(2400, 1.0);
    EXPECT_NO_THROW(zv::require_max_points(points, "Amounts"));
    points.push_back(1.0);
    // The message carries the name passed in. After resizing to 3, an infinite point fails the
    // finiteness check.
    EXPECT_EQ(failure_of([&] { zv::require_max_points(points, "Amounts"); }), "Amounts exceeds 2400 points.");
    points.resize(3);
    points[2] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(failure_of([&] { zv::require_max_points(points, "Amounts"); }), "Amounts must be finite.");
}

} // namespace
