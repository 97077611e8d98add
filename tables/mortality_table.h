#pragma once
// A decrement table ready for calculation: its header, its rates in
// ultimate (dimension 1) or triangular (dimension 4) form, and the
// survivorship array built from the rates. Pooled in the mortality pool;
// its parts never change once it is pooled, so it is held shared: any number
// of threads read it at once without further locking, and it is deleted only
// when the last of them has let it go.
#include <cstdint>
#include <memory>
#include <optional>

#include "tables/array_type.h"
#include "tables/store_version.h"
#include "tables/table_record.h"

inline constexpr std::int32_t qnMortalityObjectKind = 2644;

// The ages a select-and-ultimate table was given with. Its rates are kept in
// triangular form over the union of both ranges, whose rows tell neither.
struct qnSelectTableAges {
    std::int16_t firstAge = 0, lastAge = 0;              // ultimate
    std::int16_t firstSelectAge = 0, lastSelectAge = 0;  // select
};

class qnMortalityTable : public qnVersionedObject {
public:
    qnMortalityTable();
    qnMortalityTable(std::unique_ptr<qnItemHeader> header, std::unique_ptr<qnArrayType> rates);
    ~qnMortalityTable() override;

    void SetHeader(std::unique_ptr<qnItemHeader> header) { header_ = std::move(header); }
    void SetRates(std::unique_ptr<qnArrayType> rates);
    qnArrayType* GetRates() const { return rates_.get(); }
    // Drops the header, the rates, the survivorship and the given ages.
    void Release();
    // Kept when the table was built from select-and-ultimate rates.
    void SetSelectAges(const qnSelectTableAges& ages) { selectAges_ = ages; }
    const std::optional<qnSelectTableAges>& GetSelectAges() const { return selectAges_; }

    // Replaces the survivorship array (radix 1,000,000) and decides, once,
    // whether anybody is left past the rates' last age (qnLivesPastLastAge).
    // Select-and-ultimate rates throw 0x100000; rates of another dimension
    // leave none.
    void BuildSurvivorship();
    // Whether the survivorship leaves lives at the age after the last: the
    // readers' tables then end a year later. Read only beside the
    // survivorship it was decided with.
    bool LivesPastLastAge() const { return livesPastLastAge_; }

    // The rates' dimension; 0xF000 when there are no rates.
    std::int16_t GetDimension() const;
    // Ultimate and select-and-ultimate: the (ultimate) age range; triangular:
    // the row range; any other dimension throws 0x4000.
    std::int16_t GetMinAge() const;
    std::int16_t GetMaxAge() const;
    std::int16_t GetMinSelectAge() const;
    std::int16_t GetMaxSelectAge() const;
    // Select-and-ultimate rates, and triangular rates converted from them.
    bool IsSelect() const;
    double GetSelectRate(std::int16_t attainedAge, std::int16_t selectAge) const;
    std::int32_t GetRowCount() const;
    qnArrayType* GetSurvivorship() const { return survivorship_.get(); }
    double GetSurvivorshipAt(std::int16_t age) const;
    // Never null: a table without a header answers the empty header.
    const qnItemHeader* GetHeader() const { return header_ ? header_.get() : &qnItemHeader::Empty(); }

    // On ultimate survivorship: l at a fractional age, and the probability of
    // dying within a year from it (1.0 when no one is left). Triangular or
    // select rates throw 0x2000, others 0x4000.
    double SurvivorsAt(double age) const;
    double DeathProbabilityAt(double age) const;

private:
    const qnArrayType& Rates() const;
    const class qnUltimateArray& UltimateSurvivorship() const;

    std::unique_ptr<qnItemHeader> header_;
    std::unique_ptr<qnArrayType> rates_;
    std::unique_ptr<qnArrayType> survivorship_;
    bool livesPastLastAge_ = false;
    std::optional<qnSelectTableAges> selectAges_;
};
