// The host's one sheet of values, its notes, alerts and workbook.
#include <mutex>

#include "host/host.h"
#include "host/host_impl.h"
#include "platform/excel/xlapi.h"

namespace qn::host {

Value Host::Impl::ResolveRef(const Value& ref) const {
    if (ref.kind != Value::Kind::Ref) return ref;
    if (ref.sheet != 0) return Value::Error(xlerrRef);  // values live on the first sheet only
    const int rows = ref.rowLast - ref.rowFirst + 1;
    const int cols = ref.colLast - ref.colFirst + 1;
    if (rows <= 0 || cols <= 0 || static_cast<std::int64_t>(rows) * cols > 1 << 20) return Value::Error(xlerrRef);
    auto cell = [this](int r, int c) {
        auto it = cells.find({r, c});
        return it == cells.end() ? Value::Empty() : it->second;
    };
    if (rows == 1 && cols == 1) return cell(ref.rowFirst, ref.colFirst);
    std::vector<Value> items;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) items.push_back(cell(ref.rowFirst + r, ref.colFirst + c));
    return Value::Array(rows, cols, std::move(items));
}

Value Host::Impl::ResolveRefLocked(const Value& ref) const {
    if (ref.kind != Value::Kind::Ref) return ref;
    std::lock_guard<std::mutex> lock(mutex);
    return ResolveRef(ref);
}

void Host::SetCell(int row, int col, Value value) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->cells[{row, col}] = std::move(value);
}

Value Host::GetCell(int row, int col) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->cells.find({row, col});
    return it == impl_->cells.end() ? Value::Empty() : it->second;
}

std::u16string Host::GetNote(int row, int col) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->notes.find({row, col});
    return it == impl_->notes.end() ? u"" : it->second;
}

void Host::SetNote(int row, int col, std::u16string note) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->notes[{row, col}] = std::move(note);
}

std::vector<Alert> Host::Alerts() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->alerts;
}

void Host::SetWorkbook(Workbook book) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->workbook = std::move(book);
}

Workbook Host::GetWorkbook() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->workbook;
}

}  // namespace qn::host
