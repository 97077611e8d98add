#pragma once
// Quennex.xll in the stand-in host, bound to its core, against the stand-in
// data service serving the sample tables (the published Social Security and
// IRS figures among them). One per test program.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "tests/core/exports_service.h"

namespace limits_test {

using qn::host::Value;

class LimitsHost {
public:
    static LimitsHost& Get() {
        static LimitsHost host;
        return host;
    }
    Value Call(const char* name, std::vector<Value> args) {
        qn::host::Host::SetCaller(0, 0);
        return host_.Call(std::string_view(name), args).value;
    }
    // Entered as an array formula over rows x columns cells.
    Value CallOver(int rows, int columns, const char* name, std::vector<Value> args) {
        qn::host::Host::SetCallerRange(0, 0, rows - 1, columns - 1);
        Value v = host_.Call(std::string_view(name), args).value;
        qn::host::Host::SetCaller(0, 0);
        return v;
    }
    qn::host::Host& Host() { return host_; }

private:
    LimitsHost() {
        std::string problem;
        if (!host_.Load(QN_XLL, &problem)) throw std::runtime_error("Quennex.xll: " + problem);
        host_.Open();
        host_.RunFor(700);  // the start-up task binds the core on the first tick
    }
    exports_test::SampleService service_;
    qn::host::Host host_;
};

inline Value N(double v) { return Value::Number(v); }
inline Value T(const char* text) { return Value::Text(std::string_view(text)); }
inline const Value kValueError = Value::Error(xlerrValue);

// A group of named members as two columns of names and values.
using Items = std::map<std::string, Value>;
inline Value NamedItems(const Items& items) {
    std::vector<Value> cells;
    for (const auto& [name, value] : items) {
        cells.push_back(T(name.c_str()));
        cells.push_back(value);
    }
    return Value::Array(static_cast<int>(items.size()), 2, cells);
}
inline const Value kNotAvailable = Value::Error(xlerrNA);

}  // namespace limits_test
