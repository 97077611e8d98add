// What the host does on its main thread: delivering the add-in's messages
// and timers, running ON.TIME macros, and the function wizard.
#include <mutex>

#include "host/caller.h"
#include "host/host.h"
#include "host/host_impl.h"
#include "host/workbook.h"
#include "platform/win/clock.h"

namespace qn::host {

namespace {
// Takes the macros due at `now` off the list.
std::vector<OnTimeEntry> TakeDue(std::vector<OnTimeEntry>& list, double now) {
    std::vector<OnTimeEntry> due;
    for (auto it = list.begin(); it != list.end();) {
        if (it->time <= now) {
            due.push_back(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}
}  // namespace

int Host::Pump() {
    int ran = impl_->handle && impl_->e.pump ? impl_->e.pump() : 0;
    std::vector<OnTimeEntry> due;
    {
        const double now = SerialNow();
        std::lock_guard<std::mutex> lock(impl_->mutex);
        due = TakeDue(impl_->onTime, now);
    }
    // A command run by ON.TIME is called from no cell.
    detail::CallerCells& caller = detail::ThisThreadCaller();
    const bool inCells = caller.inCells;
    caller.inCells = false;
    for (const auto& d : due) {
        Call(std::u16string_view(d.macro), {});
        ++ran;
    }
    caller.inCells = inCells;
    return ran;
}

int Host::RunFor(std::uint64_t milliseconds, std::uint32_t step) {
    if (step == 0) step = 1;
    int ran = Pump();
    for (std::uint64_t passed = 0; passed < milliseconds; passed += step) {
        qn::win::Sleep(step);
        ran += Pump();
    }
    return ran;
}

std::vector<OnTimeEntry> Host::PendingOnTime() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->onTime;
}

void Host::SetFunctionWizard(bool open) {
    if (impl_->e.setWizard) impl_->e.setWizard(open ? 1 : 0);
}

std::string Host::WizardFunction() const {
    if (!impl_->e.wizardFunction) return {};
    char buffer[256];
    impl_->e.wizardFunction(buffer, sizeof buffer);
    return buffer;
}

std::optional<ArgumentList> Host::GetArgumentList(std::u16string_view functionText, int position) const {
    if (!impl_->e.argumentList) return std::nullopt;
    const std::u16string name(functionText);
    ArgumentList list;
    const char16_t* text = impl_->e.argumentList(name.c_str(), position, &list.valueSeparator, &list.itemSeparator);
    if (!text) return std::nullopt;
    list.text = text;
    return list;
}

}  // namespace qn::host
