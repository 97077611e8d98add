// The host's life cycle with an add-in and its calls by worksheet name.
#include "host/host.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "host/answers.h"
#include "host/callbacks.h"
#include "host/caller.h"
#include "host/entry_call.h"
#include "host/host_impl.h"
#include "host/operands.h"
#include "platform/excel/xltext.h"

namespace qn::host {

namespace {

using qn::excel::Interface12;
using qn::excel::Interface4;

// Hands the add-in the callback of interface I (null detaches).
template <class I>
void SetCallback(const detail::AddInEntries& e, bool attach) {
    if (const auto set = e.Of<I>().setCallback) set(attach ? detail::CallbackOf<I>() : nullptr);
}

// xlAddInManagerInfo of interface I with action 1.
template <class I>
Value ManagerInfo(const detail::InterfaceEntries<I>& e) {
    if (!e.managerInfo) return Value::Error(xlerrValue);
    detail::Oper<I> action{};
    action.xltype = xltypeNum;
    action.val.num = 1;
    detail::Oper<I>* r = e.managerInfo(&action);
    if (!r) return Value::Error(xlerrValue);
    Value v = detail::ReadOperand(*r);
    if ((r->xltype & xlbitDLLFree) && e.autoFree) e.autoFree(r);
    return v;
}

std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

Host::Host() : impl_(std::make_unique<Impl>()) {}

Host::~Host() { Unload(); }

void Host::SetExcelVersion(int version) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->excelVersion = version;
}

void Host::SetAlertAnswer(bool ok) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->alertAnswer = ok;
}

void Host::ShareClock(qn::win::Clock* clock) {
    if (impl_->e.setClock) impl_->e.setClock(clock);
}

bool Host::Load(const std::string& path, std::string* problem) {
    auto fail = [problem](std::string why) {
        if (problem) *problem = std::move(why);
        return false;
    };
    if (impl_->handle) return fail("an add-in is already loaded");
    if (!detail::ClaimCallbacks(impl_.get())) return fail("another host is active in this process");
    const std::string full = ResolvedPath(path);
    dlerror();
    void* handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        detail::ReleaseCallbacks(impl_.get());
        const char* why = dlerror();
        return fail(why ? why : "cannot load");
    }
    const detail::AddInEntries e = detail::LookUpEntries(handle);
    if (!e.autoOpen) {
        dlclose(handle);
        detail::ReleaseCallbacks(impl_.get());
        return fail("not an add-in: xlAutoOpen is not exported");
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->handle = handle;
        impl_->path = full;
        impl_->e = e;
        impl_->mainThread = std::this_thread::get_id();
    }
    // Process attach first, then the entry points, as Excel's loader does.
    if (e.attach && !e.attach()) {
        Unload();
        return fail("the add-in refused to attach");
    }
    SetCallback<Interface12>(e, true);
    SetCallback<Interface4>(e, true);
    return true;
}

bool Host::IsLoaded() const { return impl_->handle != nullptr; }

int Host::Open() {
    if (!impl_->handle) return 0;
    impl_->mainThread = std::this_thread::get_id();
    int r = impl_->e.autoOpen();
    impl_->opened = r != 0;
    return r;
}

int Host::Close() {
    if (!impl_->handle || !impl_->e.autoClose) return 0;
    int r = impl_->e.autoClose();
    impl_->opened = false;
    return r;
}

int Host::Add() { return impl_->handle && impl_->e.autoAdd ? impl_->e.autoAdd() : 0; }
int Host::Remove() { return impl_->handle && impl_->e.autoRemove ? impl_->e.autoRemove() : 0; }

void Host::Unload() {
    if (!impl_->handle) return;
    if (impl_->opened) Close();
    if (impl_->e.detach) impl_->e.detach();
    if (impl_->e.setClock) impl_->e.setClock(nullptr);
    SetCallback<Interface12>(impl_->e, false);
    SetCallback<Interface4>(impl_->e, false);
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        handle = impl_->handle;
        impl_->handle = nullptr;
        impl_->e = detail::AddInEntries{};
        impl_->registry.Clear();
        impl_->onTime.clear();
    }
    dlclose(handle);
    detail::ReleaseCallbacks(impl_.get());
}

Value Host::AddInManagerInfo(bool olderInterface) {
    return olderInterface ? ManagerInfo(impl_->e.of4) : ManagerInfo(impl_->e.of12);
}

const std::string& Host::XllPath() const { return impl_->path; }

std::vector<Registration> Host::Registrations() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->registry.All();
}

std::optional<Registration> Host::Find(std::u16string_view functionText) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto e = impl_->registry.Find(functionText);
    if (!e) return std::nullopt;
    return e->reg;
}

double Host::Register(Registration registration) {
    return detail::RegisterEntry(*impl_, std::move(registration));
}

CallResult Host::Call(std::u16string_view functionText, const std::vector<Value>& args) {
    std::shared_ptr<detail::Entry> e;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        e = impl_->registry.Find(functionText);
    }
    if (!e) {
        CallResult r;
        r.value = Value::Error(xlerrName);
        r.problem = "no function of that name is registered";
        return r;
    }
    return detail::CallEntry(*impl_, *e, args);
}

CallResult Host::Call(std::string_view functionTextUtf8, const std::vector<Value>& args) {
    return Call(std::u16string_view(qn::excel::Utf8ToUtf16(functionTextUtf8)), args);
}

void Host::SetCaller(int row, int col) { SetCallerRange(row, col, row, col); }

void Host::SetCallerRange(int rowFirst, int colFirst, int rowLast, int colLast) {
    detail::ThisThreadCaller() = detail::CallerCells{rowFirst, colFirst, rowLast, colLast, true};
}

void Host::SetCallerOutsideCells() { detail::ThisThreadCaller().inCells = false; }

std::uint64_t Host::AutoFreeCalls() const { return impl_->autoFrees.load(); }

std::int64_t Host::OutstandingHostAllocations() const { return detail::LentAnswers(); }

}  // namespace qn::host
