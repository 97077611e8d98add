#pragma once
// Quennex.xll in the stand-in host, bound to its core against the stand-in
// data service with its sample tables, on a clock that moves only when told
// (ON.TIME and NOW follow it). One per test program.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/excel/xlapi.h"
#include "platform/win/clock.h"
#include "tests/core/exports_service.h"

namespace utility_test {

using qn::host::Value;

class UtilityHost {
public:
    static UtilityHost& Get() {
        static UtilityHost host;
        return host;
    }
    // Entered in one cell.
    Value Call(const char* name, std::vector<Value> args) { return CallOver(1, 1, name, std::move(args)); }
    // Entered as an array formula over rows x columns cells.
    Value CallOver(int rows, int columns, const char* name, std::vector<Value> args) {
        qn::host::Host::SetCallerRange(0, 0, rows - 1, columns - 1);
        Value v = host_.Call(std::string_view(name), args).value;
        qn::host::Host::SetCaller(0, 0);
        return v;
    }
    // Called from a command or macro, not from cells.
    Value CallOutsideCells(const char* name, std::vector<Value> args) {
        qn::host::Host::SetCallerOutsideCells();
        Value v = host_.Call(std::string_view(name), args).value;
        qn::host::Host::SetCaller(0, 0);
        return v;
    }
    // Called while the function wizard is open.
    Value CallInWizard(const char* name, std::vector<Value> args) {
        host_.SetFunctionWizard(true);
        Value v = host_.Call(std::string_view(name), args).value;
        host_.SetFunctionWizard(false);
        return v;
    }
    qn::host::Host& Host() { return host_; }
    qn::win::ManualClock& Clock() { return clock_; }
    // Sends a control command to the stand-in data service.
    std::string ServiceControl(const std::string& command) { return service_.service->Control(command); }

private:
    UtilityHost() {
        std::string problem;
        if (!host_.Load(QN_XLL, &problem)) throw std::runtime_error("Quennex.xll: " + problem);
        host_.ShareClock(&clock_);
        host_.Open();
        host_.RunFor(700);  // the start-up task binds the core on the first tick
    }
    exports_test::SampleService service_;
    qn::win::ManualClock clock_;
    qn::win::ScopedClock scoped_{clock_};
    qn::host::Host host_;
};

inline Value N(double v) { return Value::Number(v); }
inline Value T(const char* text) { return Value::Text(std::string_view(text)); }
inline Value B(bool v) { return Value::Boolean(v); }
inline Value E(int code) { return Value::Error(code); }
inline Value Nil() { return Value::Empty(); }
inline Value Missing() { return Value::MissingArg(); }
inline Value Row(std::vector<Value> items) {
    const int n = static_cast<int>(items.size());
    return Value::Array(1, n, std::move(items));
}
inline Value Column(std::vector<Value> items) {
    const int n = static_cast<int>(items.size());
    return Value::Array(n, 1, std::move(items));
}
inline Value Block(int rows, int cols, std::vector<Value> items) { return Value::Array(rows, cols, std::move(items)); }

// The element (r, c) of an array result (the value itself for a scalar).
inline Value At(const Value& v, int r, int c) {
    if (v.kind != Value::Kind::Multi) return v;
    return v.items.at(static_cast<std::size_t>(r * v.cols + c));
}

inline const Value kEmptyText = Value::Text(std::u16string_view());

// Whether `got` is a rows x cols array holding `data` at its top left and the
// empty text everywhere else: a result padded to its calling range.
inline ::testing::AssertionResult PaddedTo(const Value& got, const Value& data, int rows, int cols) {
    if (got.kind != Value::Kind::Multi || got.rows != rows || got.cols != cols)
        return ::testing::AssertionFailure() << "not a " << rows << " x " << cols << " array: " << got.rows << " x "
                                             << got.cols << (got.kind == Value::Kind::Multi ? "" : " " + got.ToText());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const Value expected = r < data.rows && c < data.cols ? At(data, r, c) : kEmptyText;
            if (!(At(got, r, c) == expected))
                return ::testing::AssertionFailure() << "(" << r << ", " << c << ") is " << At(got, r, c).ToText()
                                                     << ", not " << expected.ToText();
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace utility_test
