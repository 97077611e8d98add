#pragma once
// A temporary folder that LOCALAPPDATA points at for the life of a test; the
// variable's earlier value comes back afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "runtime/text.h"

class LocalAppDataTest : public ::testing::Test {
protected:
    // pattern: a mkdtemp pattern, "/tmp/<name>-XXXXXX".
    explicit LocalAppDataTest(const char* pattern) : pattern_(pattern) {}

    void SetUp() override {
        std::string folder = pattern_;
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        temp_ = folder;
        const char* old = std::getenv("LOCALAPPDATA");
        if (old) saved_ = old;
        ::setenv("LOCALAPPDATA", temp_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_) ::setenv("LOCALAPPDATA", saved_->c_str(), 1);
        else ::unsetenv("LOCALAPPDATA");
        std::error_code ec;
        std::filesystem::remove_all(temp_, ec);
    }
    // A path below the folder as the system's text.
    std::u16string Path(const std::string& relative) const { return qnUtf8ToUtf16((temp_ / relative).string()); }

    std::string pattern_;
    std::filesystem::path temp_;
    std::optional<std::string> saved_;
};
