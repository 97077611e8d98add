#pragma once
// The two callables the open hook hands to the dispatcher.
#include <string>

namespace qn::addin {

// First call: binds the core (qnBindLibrary); later calls synchronise the
// core with the data service.
class qnStartupTask {
public:
    explicit qnStartupTask(std::u16string folder) : folder_(std::move(folder)) {}
    bool operator()();

private:
    std::u16string folder_;
    bool firstCall_ = true;
};

// Drops the table store's entries that no thread holds.
struct qnReinitPoolsCallback {
    void operator()() const;
};

}  // namespace qn::addin
