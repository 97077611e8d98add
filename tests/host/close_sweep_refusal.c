/* The allocation refusal of qn_close_sweep, in C so that the replaced
 * allocation functions keep their C names; the sweep arms it through these
 * two functions. */
#include "tests/core/refused_allocations.h"

void close_sweep_arm(long k, int rest) { refusal_arm(k, rest); }

int close_sweep_disarm(void) { return refusal_disarm(); }
