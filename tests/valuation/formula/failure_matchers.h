/*
 * Only zrval::formula::Failure is caught, so any other exception escapes the assertion. Line and
 * column default to 1:1 for failures expected there.
 */
#pragma once
// Checks that a call throws a formula Failure with the given category,
// message and position.
#include <gtest/gtest.h>

#include <string>

#include "valuation/formula/value.h"

namespace formula_test {

template <typename Call>
::testing::AssertionResult fails_with(Call&& call, const std::string& category, const std::string& message,
                                      int line = 1, int column = 1) {
    try {
        // A call that returns normally falls through and is reported as "no failure raised".
        call();
    } catch (const zrval::formula::Failure& failure) {
        if (failure.category == category && failure.what() == message && failure.position.line == line &&
            failure.position.column == column)
            return ::testing::AssertionSuccess();
        // On any mismatch, the message shows what was actually raised, so a test failure names the
        // real category, text and position.
        return ::testing::AssertionFailure() << "got " << failure.category << " \"" << failure.what() << "\" at "
                                             << failure.position.line << ":" << failure.position.column;
    }
    return ::testing::AssertionFailure() << "no failure raised";
}

} // namespace formula_test
