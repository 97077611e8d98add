#include "host/formula_sheet.h"

#include "platform/excel/xltext.h"

namespace qn::host {

std::vector<Value> FormulaSheet::Inputs(const Formula& f) const {
    std::vector<Value> inputs;
    for (const Value& arg : f.args) {
        if (arg.kind != Value::Kind::Ref || arg.sheet != 0) continue;
        for (int r = arg.rowFirst; r <= arg.rowLast; ++r)
            for (int c = arg.colFirst; c <= arg.colLast; ++c) inputs.push_back(host_.GetCell(r, c));
    }
    return inputs;
}

void FormulaSheet::Calculate(int row, int col, Formula& f) {
    Host::SetCallerRange(row, col, row + f.rows - 1, col + f.cols - 1);
    f.value = host_.Call(std::u16string_view(f.name), f.args).value;
    Host::SetCaller(0, 0);
    f.inputs = Inputs(f);
    ++f.calculations;
    if (f.value.kind != Value::Kind::Multi) {
        host_.SetCell(row, col, f.value);
        return;
    }
    for (int r = 0; r < f.rows && r < f.value.rows; ++r)
        for (int c = 0; c < f.cols && c < f.value.cols; ++c)
            host_.SetCell(row + r, col + c, f.value.items[static_cast<std::size_t>(r * f.value.cols + c)]);
}

Value FormulaSheet::Enter(int row, int col, std::string_view name, std::vector<Value> args, int rows, int cols) {
    Formula f;
    f.name = qn::excel::Utf8ToUtf16(name);
    f.args = std::move(args);
    f.rows = rows;
    f.cols = cols;
    const auto registration = host_.Find(f.name);
    f.isVolatile = registration && registration->typeText.find(u'!') != std::u16string::npos;
    Formula& entered = formulas_[{row, col}] = std::move(f);
    Calculate(row, col, entered);
    return entered.value;
}

int FormulaSheet::Recalculate() {
    int calculated = 0;
    for (auto& [at, f] : formulas_) {
        if (!f.isVolatile && Inputs(f) == f.inputs) continue;
        Calculate(at.first, at.second, f);
        ++calculated;
    }
    return calculated;
}

Value FormulaSheet::ValueAt(int row, int col) const {
    auto it = formulas_.find({row, col});
    return it == formulas_.end() ? Value::Empty() : it->second.value;
}

int FormulaSheet::Calculations(int row, int col) const {
    auto it = formulas_.find({row, col});
    return it == formulas_.end() ? 0 : it->second.calculations;
}

}  // namespace qn::host
