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

// A record comes from the pool and goes back to it the same way, whatever
// the entry-point table holds: a release bound there is not called, and
// the record is back in its class all the same.
int g_tableReleases = 0;
void CountedRelease(qnDetailRecord*) { ++g_tableReleases; }

TEST_F(PooledDetailTest, TheRecordGoesBackTheWayItCame) {
    const std::int32_t free = qnPoolClassFree(kSmallDetailClass);
    qnEntryPointTable.ReleaseDetailMemory = &CountedRelease;
    PooledDetail{PooledDetail::Acquire(12)};
    EXPECT_EQ(g_tableReleases, 0);
    EXPECT_EQ(qnPoolClassFree(kSmallDetailClass), free);
    qn::addin::qnResetEntryPoints();  // unbound: taken and given back alike
    {
        PooledDetail detail = PooledDetail::Acquire(12);
        ASSERT_TRUE(detail);
        EXPECT_EQ(qnPoolClassFree(kSmallDetailClass), free - 1);
    }
    EXPECT_EQ(qnPoolClassFree(kSmallDetailClass), free);
}

TEST_F(PooledDetailTest, ReleasedWhileTheCoreIsUnboundDoesNotThrow) {
    const std::int32_t free = qnPoolClassFree(kSmallDetailClass);
    PooledDetail detail = PooledDetail::Acquire(12);
    ASSERT_TRUE(detail);
    PooledMemory block(qnPoolAlloc(64, qnPoolWait::never));
    ASSERT_TRUE(block);
    void* kept = block.get();
    qn::addin::qnResetEntryPoints();  // the binding is lost while the owners live
    EXPECT_NO_THROW(detail.Reset());
    EXPECT_NO_THROW(block.Reset());
    EXPECT_FALSE(detail);
    EXPECT_FALSE(block);
    EXPECT_EQ(qnPoolClassFree(kSmallDetailClass), free);  // the record went back to the pool
    EXPECT_EQ(qnPoolClassFree(0), qnPoolBlocksPerClass - 1);  // the core's block was left to it
    qnPoolFree(kept);
}

}  // namespace
