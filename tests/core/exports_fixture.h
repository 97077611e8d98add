#pragma once
// One stand-in data service per test program, the manual clock, and the
// one-time set-up run against it.
#include <gtest/gtest.h>

#include "dataservice/setup.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

namespace exports_test {

class ExportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Samples();
        static qn::win::ManualClock clock;
        static qn::win::ScopedClock scoped(clock);
        ASSERT_TRUE(qnEnsureSetup());
    }
    static SampleService& Samples() {
        static SampleService samples;
        return samples;
    }
};

}  // namespace exports_test
