#include "worksheet/annuity/body_dates.h"

#include <cmath>

#include "addin/entry_points.h"
#include "runtime/age_service.h"
#include "runtime/calc_constants.h"
#include "runtime/date_search.h"
#include "runtime/serial_date.h"

namespace qn::worksheet::annuity {
namespace {

std::int32_t AgeMethod() { return qn::addin::DefaultAgeMethod.load(std::memory_order_relaxed); }
std::int32_t ServiceMethod() { return qn::addin::DefaultServiceMethod.load(std::memory_order_relaxed); }

}  // namespace

bool WholeSerial(double value, std::int32_t& serial) { return qnIsValidSerial(&value, &serial); }

bool AgesFromDates(std::int32_t valuationDate, double& age, double& selectAge) {
    std::int32_t selection = 0;
    if (IsDate(age)) {
        std::int32_t birth = 0;
        if (!WholeSerial(age, birth)) return false;
        age = qnAgeByMethod(birth, valuationDate, AgeMethod());
        if (IsDate(selectAge)) {
            if (!WholeSerial(selectAge, selection)) return false;
            selectAge = qnAgeByMethod(birth, selection, AgeMethod());
        }
        return true;
    }
    if (IsDate(selectAge)) {
        // An age with a date of selection: measured from the birth date the
        // age implies at the valuation date. That date reaches the age on
        // the valuation date or a day or so before it, so a selection from
        // that day to the valuation date is a selection at the age itself.
        if (!WholeSerial(selectAge, selection)) return false;
        const std::int32_t birth = qnDateOfDuration(valuationDate, AgeMethod(), age, true);
        if (birth < 1) return false;
        selectAge = qnAgeByMethod(birth, selection, AgeMethod());
        if (selection <= valuationDate && selectAge > age) selectAge = age;
    }
    return true;
}

double SelectAgeNear(double age, double selectAge) {
    return qn::runtime::SelectAgeIsAge(age, selectAge) ? age : selectAge;
}

bool YearsTo(std::int32_t from, double date, double& years) {
    std::int32_t end = 0;
    if (!WholeSerial(date, end)) return false;
    years = qnServiceByMethod(from, end, ServiceMethod());
    return true;
}

bool DeferralEndDate(std::int32_t valuationDate, double years, std::int32_t& date) {
    if (!std::isfinite(years)) return false;
    date = qnDateOfSignedService(valuationDate, ServiceMethod(), years);
    return date >= 1;
}

}  // namespace qn::worksheet::annuity
