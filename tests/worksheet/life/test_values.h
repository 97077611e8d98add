#pragma once
// Operands for calling bodies directly.
#include <string>
#include <vector>

#include "platform/excel/xlapi.h"
#include "platform/toolkit/xloper.h"

namespace life_test {

inline CXlOper Num(double v) { return CXlOper(v); }
inline CXlOper Text(std::u16string_view v) { return CXlOper(v); }
inline CXlOper Missing() {
    CXlOper o;
    o.SetMissing();
    return o;
}
inline CXlOper Nil() {
    CXlOper o;
    o.SetNil();
    return o;
}
inline CXlOper Bool(bool b) {
    CXlOper o;
    o.SetBool(b);
    return o;
}
inline CXlOper Err(int code) {
    CXlOper o;
    o.SetError(code);
    return o;
}

// What a cell shows: numbers, texts, booleans, errors as "#VALUE!" and the
// like, arrays as {a,b;c,d}.
inline std::string Shown(const CXlOper& v) {
    if (v.IsMulti()) {
        std::string s = "{";
        for (int r = 0; r < v.GetRows(); ++r)
            for (int c = 0; c < v.GetCols(); ++c)
                s += (c ? "," : (r ? ";" : "")) + Shown(v.Cell(r, c));
        return s + "}";
    }
    if (v.IsError()) {
        switch (v.GetError()) {
            case xlerrValue: return "#VALUE!";
            case xlerrNA: return "#N/A";
            default: return "#ERR" + std::to_string(v.GetError());
        }
    }
    if (v.IsBool()) return v.GetBool() ? "TRUE" : "FALSE";
    if (v.IsString()) return "\"" + v.ToString() + "\"";
    return v.ToString();
}

// The value a body leaves: its returned pointer adopted as the frame does.
template <class Call>
std::string Body(Call&& call) {
    CXlOper result;
    CXlOper* returned = nullptr;
    try {
        returned = call(result);
    } catch (const CXlErrorException& e) {
        return "throws error";
    } catch (const CXlConversionException& e) {
        return "throws conversion";
    }
    if (returned && returned != &result) result.SetReturn(returned);
    return Shown(result);
}

}  // namespace life_test
