#pragma once
// The worksheet layer's date table, installed as the core's current date
// table at start-up so that the C exports and the worksheet functions apply
// one set of date rules.
#include "runtime/date_function_table.h"

namespace qn::addin {
extern const qnCalendarCallbackTable qnWorksheetCalendarTable;
}
