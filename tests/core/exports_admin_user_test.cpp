// The table-administration exports as an ordinary user: no rights, every
// write refused before a request is sent, and items still read through the
// import.
#include <cstring>
#include <string>
#include <vector>

#include "tests/core/admin_fixture.h"

namespace admin_test {
namespace {

using UserTest = AdminTestBase<false>;

TEST_F(UserTest, EveryWriteIsRefusedWithoutARequest) {
    const std::vector<double> q(41, 0.01);
    const std::int16_t lengths[] = {2, 2, 2, 2};
    const double pairs[] = {45100.0, 0.05};
    const std::int32_t keys[] = {45100};
    const std::uint8_t group[64] = {0x25, 0x75};  // 29989, an empty group head
    const std::u16string names = NameList({exports_test::kUltimate});
    struct Case {
        const char* what;
        std::int16_t result;
    } cases[] = {
        {"rights", qnHasAdminRights()},
        {"ultimate table", qnCreateTable(u"User Table", u"", u"", u"", 2644, 2020, 1, 20, 60, q.data(), -1, -1, nullptr,
                                         nullptr)},
        {"select table", qnCreateTable(u"User Table", u"", u"", u"", 2644, 2020, 1, 20, 60, q.data(), 30, 33, q.data(),
                                       lengths)},
        {"scale", qnCreateProjectionScale(u"User Scale", u"", u"", u"", 1, 1, 0, 0, 0, 0.0, 0, 10, 0, 0, q.data())},
        {"series", qnCreateSeries(u"User Series", u"", u"", u"", 45000, 46000, 2, 64)},
        {"dated rates", qnAddRatesToSeries(u"User Series", 0.0, 1, pairs)},
        {"delete rates", qnDeleteRatesFromSeries(u"User Series", 1, keys)},
        {"delete names", qnDeleteNames(names.c_str(), 1)},
        {"array group", qnSaveArrayGroup(u"User Group", group, sizeof group)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
    EXPECT_TRUE(Operations().empty());
}

TEST_F(UserTest, ImportNeedsNoRights) {
    qnDetailMemory detail(366);
    ASSERT_EQ(qnImportNamedItem(exports_test::kUltimate, detail.get()), 1);
    std::int16_t head[2];
    std::memcpy(head, detail->rows, sizeof head);
    EXPECT_EQ(head[0], 2644);
    EXPECT_EQ(head[1], 1);
    EXPECT_EQ(qnImportNamedItem(u"No Such Item", detail.get()), 0);
    EXPECT_EQ(qnImportNamedItem(u"", detail.get()), 0);
    EXPECT_EQ(qnImportNamedItem(exports_test::kUltimate, nullptr), 0);
}

}  // namespace
}  // namespace admin_test
