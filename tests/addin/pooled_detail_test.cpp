// The owner of pooled memory taken through the entry-point table.
#include "addin/pooled_detail.h"

#include <gtest/gtest.h>

#include "runtime/memory_pool.h"

namespace {

using qn::addin::PooledDetail;
using qn::addin::PooledMemory;
using qn::addin::qnEntryPointTable;

constexpr int kSmallDetailClass = 5;  // the class of a record of 12 periods

class PooledDetailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qnInitMemoryPool());
        qnEntryPointTable.AcquireDetailMemory = &::AcquireDetailMemory;
        qnEntryPointTable.ReleaseDetailMemory = &::ReleaseDetailMemory;
        qnEntryPointTable.qn_ReleasePooledMemoryPtr = &::qn_ReleasePooledMemoryPtr;
    }
    void TearDown() override { qn::addin::qnResetEntryPoints(); }
};

TEST_F(PooledDetailTest, GivesTheRecordBackOnEveryPath) {
    const std::int32_t free = qnPoolClassFree(kSmallDetailClass);
    try {
        PooledDetail held = PooledDetail::Acquire(12);
        ASSERT_TRUE(held);
        EXPECT_EQ(qnPoolClassFree(kSmallDetailClass), free - 1);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(qnPoolClassFree(kSmallDetailClass), free);

    PooledDetail moved = PooledDetail::Acquire(12);
    PooledDetail target = std::move(moved);
    EXPECT_FALSE(moved);
    EXPECT_EQ(qnPoolClassFree(kSmallDetailClass), free - 1);
    target = PooledDetail();
    EXPECT_EQ(qnPoolClassFree(kSmallDetailClass), free);

    // A record handed on is not released by its former owner.
    PooledDetail handed = PooledDetail::Acquire(12);
    qnDetailRecord* record = handed.Release();
    handed.Reset();
    EXPECT_EQ(qnPoolClassFree(kSmallDetailClass), free - 1);
    PooledDetail{record};
    EXPECT_EQ(qnPoolClassFree(kSmallDetailClass), free);
}

TEST_F(PooledDetailTest, ReleasedWhileTheCoreIsUnboundDoesNotThrow) {
    PooledDetail detail = PooledDetail::Acquire(12);
    ASSERT_TRUE(detail);
    PooledMemory block(qnPoolAlloc(64, false));
    ASSERT_TRUE(block);
    qn::addin::qnResetEntryPoints();  // the binding is lost while the owners live
    EXPECT_NO_THROW(detail.Reset());
    EXPECT_NO_THROW(block.Reset());
    EXPECT_FALSE(detail);
    EXPECT_THROW(PooledDetail::Acquire(12), qn::addin::CoreNotBound);
}

}  // namespace
