#pragma once
// The cells the calling thread's calls come from, as xlfCaller answers them.

namespace qn::host::detail {

struct CallerCells {
    int rowFirst = 0, colFirst = 0;
    // The far corner: an array formula spans the whole range.
    int rowLast = 0, colLast = 0;
    // False while a command or macro runs: such calls come from no cell.
    bool inCells = true;
};

CallerCells& ThisThreadCaller();

}  // namespace qn::host::detail
