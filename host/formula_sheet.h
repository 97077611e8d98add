#pragma once
// Formulas entered in the host's sheet and Excel's recalculation of them:
// a recalculation runs every volatile function again (its type text ends in
// "!") and every other formula only when a cell it refers to has changed
// since it was last calculated.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"

namespace qn::host {

class FormulaSheet {
public:
    explicit FormulaSheet(Host& host) : host_(host) {}

    // Enters NAME(args) at (row, col), over rows x cols cells when it is an
    // array formula, calculates it and puts its value in the sheet (an
    // array's elements spill over the range). Returns the value.
    Value Enter(int row, int col, std::string_view name, std::vector<Value> args, int rows = 1, int cols = 1);
    // Excel's recalculation; returns how many formulas it calculated.
    int Recalculate();
    // The value of the formula entered at (row, col); empty when none.
    Value ValueAt(int row, int col) const;
    // How many times the formula at (row, col) has been calculated.
    int Calculations(int row, int col) const;

private:
    struct Formula {
        std::u16string name;
        std::vector<Value> args;
        int rows = 1, cols = 1;
        bool isVolatile = false;
        std::vector<Value> inputs;  // the referenced cells when last calculated
        Value value;
        int calculations = 0;
    };
    std::vector<Value> Inputs(const Formula& f) const;
    void Calculate(int row, int col, Formula& f);

    Host& host_;
    std::map<std::pair<int, int>, Formula> formulas_;
};

}  // namespace qn::host
