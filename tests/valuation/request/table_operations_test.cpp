// The table and calendar operations as requests with their full responses.
#include <string>

#include <gtest/gtest.h>

#include "valuation/request/operations.h"

namespace zv = zrval::projection;

namespace {

std::string success(const std::string& operation, const std::string& result) {
    return R"({"success":true,"status":"Success","numericalPolicy":"ZRval-Monthly-Debug-1","operation":")" +
           operation + R"(","result":)" + result + "}";
}

std::string failure(const std::string& message) {
    return R"({"success":false,"status":"InvalidInput","error":")" + message + R"(","result":null})";
}

struct Fixture {
    const char* request;
    std::string response;
};

void expect_responses(std::initializer_list<Fixture> fixtures) {
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.request);
        EXPECT_EQ(zv::evaluate_json(f.request), f.response);
    }
}

TEST(LookupOperation, Fixtures) {
    expect_responses({
        {R"({"operation":"lookup","table":{"keys":[60,65,70],"values":[0.01,0.02,0.04],"interpolation":"Linear",)"
         R"("boundary":"Hold"},"key":62.5})",
         success("lookup", R"({"value":0.015,"lowerKey":60.0,"upperKey":65.0,"fraction":0.5})")},
        // Members of other operations are ignored.
        {R"({"operation":"lookup","row":"x","months":0,"table":{"keys":[1,2],"values":[5,7],"interpolation":"Step"},)"
         R"("key":1.25})",
         success("lookup", R"({"value":5.0,"lowerKey":1.0,"upperKey":2.0,"fraction":0.25})")},
        {R"({"operation":"lookup","table":{"keys":[1,2],"values":[5,7]},"key":3})",
         failure("Lookup outside table range.")},
        {R"({"operation":"lookup","table":{"keys":[1,2],"values":[5,7]},"key":1.5})", failure("No exact table key.")},
        {R"({"operation":"lookup","key":1})", failure("[json.exception.out_of_range.403] key 'table' not found")},
        {R"({"operation":"lookup","table":{"keys":[1],"values":[5]},"key":true})", failure("key must be numeric.")},
    });
}

TEST(Lookup2DOperation, Fixtures) {
    const std::string rows3 = R"("rows":{"keys":[1,2,3],"values":[0,0,0]},)";
    const std::string cols2 = R"("columns":{"keys":[10,20],"values":[0,0]},)";
    const std::string exact = R"({"operation":"lookup2D",)" + rows3 + cols2;
    const std::string cells6 = exact + R"("cells":[0,1,2,3,4,5],"row":2,"column":20})";
    const std::string cells5 = exact + R"("cells":[0,1,2,3,4],"row":2,"column":20})";
    const std::string linear =
        R"({"operation":"lookup2D","rows":{"keys":[1,2],"values":[9,9],"interpolation":"Linear"},)"
        R"("columns":{"keys":[10,20],"values":[9,9],"interpolation":"Linear"},"cells":[0,1,2,3],"row":1.5,"column":15})";
    const std::string held =
        R"({"operation":"lookup2D","rows":{"keys":[1,2],"values":[9,9],"boundary":"Hold"},)"
        R"("columns":{"keys":[10,20],"values":[9,9],"interpolation":"Step"},"cells":[0,1,2,3],"row":7,"column":15})";
    const std::string outside = exact + R"("cells":[0,1,2,3,4,5],"row":2,"column":25})";
    std::string too_many = R"({"operation":"lookup2D",)" + rows3 + cols2 + R"("cells":[0)";
    for (int i = 1; i < 100001; ++i) too_many += ",0";
    too_many += R"(],"row":1,"column":10})";
    expect_responses({
        {cells6.c_str(), success("lookup2D", R"({"value":3.0})")},
        {cells5.c_str(), failure("2D table cells must form a complete row-major rectangle.")},
        {linear.c_str(), success("lookup2D", R"({"value":1.5})")},
        {held.c_str(), success("lookup2D", R"({"value":2.0})")},
        {outside.c_str(), failure("Lookup outside table range.")},
        {too_many.c_str(), failure("cells exceeds array limit.")},
    });
}

TEST(CalendarOperation, Fixtures) {
    expect_responses({
        {R"({"operation":"calendar","start":"2024-01-31","end":"2024-02-29","convention":"CompletedMonths"})",
         success("calendar", R"({"years":0.08333333333333333,"completedMonths":1,"days":29,)"
                             R"("nextMonth":"2024-03-01","nearestMonth":"2024-03-01"})")},
        {R"({"operation":"calendar","start":"2024-03-01","end":"2024-03-01","convention":"NearestMonth"})",
         success("calendar", R"({"years":0.0,"completedMonths":0,"days":0,)"
                             R"("nextMonth":"2024-03-01","nearestMonth":"2024-03-01"})")},
        {R"({"operation":"calendar","start":"1960-07-15","end":"2026-01-20","convention":"NextMonth"})",
         success("calendar", R"({"years":65.5,"completedMonths":786,"days":23930,)"
                             R"("nextMonth":"2026-02-01","nearestMonth":"2026-02-01"})")},
        {R"({"operation":"calendar","start":"2024-03-01","end":"2024-02-01","convention":"Bogus"})",
         failure("End date precedes start date.")},
        {R"({"operation":"calendar","start":"2024-03-01","end":"2024-04-01","convention":"Bogus"})",
         failure("Unknown age/service convention.")},
        {R"({"operation":"calendar","start":"2024-3-01","end":"2024-04-01","convention":"NextMonth"})",
         failure("Date must be YYYY-MM-DD.")},
    });
}

TEST(MonthlyGridOperation, Fixtures) {
    expect_responses({
        {R"({"operation":"monthlyGrid","start":"2024-01-31","months":2})",
         success("monthlyGrid", R"({"rows":[{"month":0,"date":"2024-01-31","years":0.0},)"
                                R"({"month":1,"date":"2024-02-29","years":0.08333333333333333},)"
                                R"({"month":2,"date":"2024-03-31","years":0.16666666666666666}]})")},
        {R"({"operation":"monthlyGrid","start":"2024-01-31","months":0})",
         failure("months must be an integer in range.")},
        {R"({"operation":"monthlyGrid","start":"2024-01-31","months":2401})",
         failure("months must be an integer in range.")},
        {R"({"operation":"monthlyGrid","start":"9999-11-30","months":2})", failure("Date arithmetic out of range.")},
    });
    const std::string full = zv::evaluate_json(R"({"operation":"monthlyGrid","start":"2000-01-01","months":2400})");
    EXPECT_NE(full.find(R"({"month":2400,"date":"2200-01-01","years":200.0}]})"), std::string::npos);
}

} // namespace
