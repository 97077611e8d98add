#pragma once
// Marks a function that the add-in exports by name. Everything else in the
// library is hidden.
#define QN_EXPORT extern "C" __attribute__((visibility("default")))
#define QN_EXPORT_CPP __attribute__((visibility("default")))
