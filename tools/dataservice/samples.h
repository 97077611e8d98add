#pragma once
// Records written from the layouts on their own, for tests of what the
// service stores, and a sample table generated from a published
// closed-form model (never copied from another program's files). The full
// set of sample items is written by samples/make_samples.py.
#include "tools/dataservice/item_store.h"
#include "tools/dataservice/records.h"

namespace qn::standin {

// Makeham's law A + B c^x with A = 0.00022, B = 0.0000027, c = 1.124: the
// one-year death probability from age x, q = 1 at the last age 120.
double MakehamQ(int age);

// An ultimate table record (dimension 1) with five texts.
Bytes EncodeUltimateRecord(const std::u16string& title, std::int16_t kind, std::int16_t year, std::int16_t gender,
                           std::int16_t firstAge, const std::vector<double>& values,
                           const std::u16string (&texts)[4]);

// One yearly array of an array group.
struct SampleArray {
    std::u16string name, description, comments, publishedReference;
    std::int32_t firstYear = 0;
    std::vector<double> values;
};
// An array-group record (item type 29989) holding the arrays in order.
Bytes EncodeArrayGroupRecord(std::u16string_view title, const std::vector<SampleArray>& arrays);

// Writes the Makeham table ("Standard Ultimate Life Table", as the sample
// generator names it) when the folder does not hold it; false when it cannot
// be written.
bool WriteSampleItems(ItemStore& items);

}  // namespace qn::standin
