#pragma once
// Marks a function that a library exports by name. Everything else in the
// library is hidden.
//
// The add-in's own functions are defined through its entries instead
// (QN_C_EXPORT, platform/entry/entry.h; QN_WORKSHEET_FUNCTION): those make
// the calling thread's storage first and let no exception out. Here
// QN_EXPORT declares them with C linkage in the headers that share their
// prototypes, and exports the functions of the test add-ins;
// scripts/check_entries.py fails the tests when Quennex.xll exports a
// function defined any other way.
#define QN_EXPORT extern "C" __attribute__((visibility("default")))
#define QN_EXPORT_CPP __attribute__((visibility("default")))
