#pragma once
// Small stored tables for expression tests, served to the evaluator from
// memory through the table source.
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "tables/expression/expression_evaluator.h"
#include "tables/scales.h"
#include "tables/table_record.h"
#include "tables/ultimate_array.h"

class qnFixtureSource : public qnTableSource {
public:
    // Fixture records are never written: a read keeps no version.
    bool ReadRecord(std::u16string_view name, std::vector<std::uint8_t>& record, qnStoreVersion&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++reads_;
        const auto it = records_.find(std::u16string(name));
        if (it == records_.end()) return false;
        record = it->second;
        return true;
    }
    void Put(const std::string& name, std::vector<std::uint8_t> record) {
        std::lock_guard<std::mutex> lock(mutex_);
        records_[qnUtf8ToUtf16(name)] = std::move(record);
    }
    // Stores a table of dimension 1, 2 or 5 under `name`.
    void PutTable(const std::string& name, const qnArrayType& table) {
        qnTableRecordInfo info;
        info.kind = table.GetKind();
        info.dimension = table.GetDimension();
        info.year = table.GetYear();
        info.gender = table.GetGender();
        info.texts[0] = qnUtf8ToUtf16(name);
        std::vector<std::uint8_t> body;
        if (qnEncodeTableRecord(table, info, body)) Put(name, std::move(body));
    }
    void PutExpression(const std::string& name, const std::string& expression, std::int16_t kind = 2644) {
        const std::u16string title = qnUtf8ToUtf16(name);
        qnRecordTexts texts;
        texts.name = title.c_str();
        std::vector<std::uint8_t> body;
        if (qnBuildExpressionRecord(texts, kind, 0, 0, qnUtf8ToUtf16(expression), 0, body))
            Put(name, std::move(body));
    }
    int Reads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reads_;
    }

private:
    std::mutex mutex_;
    std::map<std::u16string, std::vector<std::uint8_t>> records_;
    int reads_ = 0;
};

// m1: mortality, ages 20..100, q(a) = 0.01 + 0.001 (a - 20), year 2010, male.
inline double qnFixtureM1(int age) { return 0.01 + 0.001 * (age - 20); }

// Fills a source with the fixture tables:
//   m1 (above), m2: mortality ages 30..110, q = 0.02, year 2015, female;
//   f1: factor ages 0..120 of 0.5; f0: factor of 0.0;
//   s1: one-axis scale ages 0..120 of 0.01;
//   s2d: two-axis scale ages 0..120, years 2000..2050, of 0.02;
//   sel: select-and-ultimate mortality, ultimate ages 20..100 as m1, issue
//        ages 20..22 with two select years of 0.001 and 0.002.
inline void qnFillFixtureTables(qnFixtureSource& s) {
    std::vector<double> v;
    for (int a = 20; a <= 100; ++a) v.push_back(qnFixtureM1(a));
    qnUltimateArray m1(20, 100, v.data());
    m1.SetKind(2644);
    m1.SetYear(2010);
    m1.SetGender(1);
    s.PutTable("m1", m1);

    std::vector<double> c(81, 0.02);
    qnUltimateArray m2(30, 110, c.data());
    m2.SetKind(2644);
    m2.SetYear(2015);
    m2.SetGender(2);
    s.PutTable("m2", m2);

    std::vector<double> half(121, 0.5), zero(121, 0.0), one(121, 0.01);
    qnUltimateArray f1(0, 120, half.data());
    f1.SetKind(15018);
    s.PutTable("f1", f1);
    qnUltimateArray f0(0, 120, zero.data());
    f0.SetKind(15018);
    s.PutTable("f0", f0);
    qnUltimateArray s1(0, 120, one.data());
    s1.SetKind(19186);
    s.PutTable("s1", s1);

    std::vector<double> grid(121 * 51, 0.02);
    qnScale2D s2d(0, 120, 2000, 2050, grid.data());
    s2d.SetKind(19186);
    s.PutTable("s2d", s2d);

    const std::int16_t lengths[3] = {2, 2, 2};
    const std::int32_t offsets[3] = {0, 2, 4};
    const double select[6] = {0.001, 0.002, 0.001, 0.002, 0.001, 0.002};
    qnSelectandUltimateArray sel(20, 100, v.data(), 20, 22, lengths, offsets, select);
    sel.SetKind(2644);
    sel.SetYear(2010);
    s.PutTable("sel", sel);
}
