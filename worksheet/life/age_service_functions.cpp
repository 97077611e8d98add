// Ages, service and the dates on which age, service or points targets are
// reached, over the serial-date library's measures and searches. Whatever
// fails gives the row's failure answer, #VALUE!; so does a target first
// reached after 1 January 2500, which counts as never reached.
#include "addin/worksheet_entry.h"
#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "worksheet/life/date_arguments.h"
#include "worksheet/life/date_functions.h"
#include "worksheet/life/date_rows.h"

namespace qn::worksheet::life {
namespace {

constexpr std::int32_t kLastAgeMethod = 7;
constexpr std::int32_t kLastServiceMethod = 13;
// The target-date searches for service stop before the thousand-hour rule.
constexpr std::int32_t kLastSearchServiceMethod = 12;

bool NotNegative(double target) { return target >= 0; }

struct HireAfterBirth {
    std::int32_t birth = 0;
    std::int32_t hire = 0;
    bool Read(double dob, double doh) { return ValidDate(dob, birth) && ValidDate(doh, hire) && birth <= hire; }
};

}  // namespace

CXlOper* AgeImpl(CXlOper& result, const CXlOper& DOB, const CXlOper& DOC, const CXlOper& AgeMethod) {
    const std::int32_t method = AgeMethodArg(AgeMethod);
    std::int32_t birth = 0, asOf = 0;
    if (!InRange(method, 0, kLastAgeMethod) || !ValueDate(DOB, birth) || !ValueDate(DOC, asOf))
        return ValueError(result);
    result.SetNum(qnAgeByMethod(birth, asOf, method));
    return &result;
}

CXlOper* ServiceImpl(CXlOper& result, const CXlOper& DOH, const CXlOper& DOC, const CXlOper& ServiceMethod) {
    const std::int32_t method = ServiceMethodArg(ServiceMethod);
    std::int32_t hire = 0, asOf = 0;
    if (!InRange(method, 0, kLastServiceMethod) || !ValueDate(DOH, hire) || !ValueDate(DOC, asOf))
        return ValueError(result);
    result.SetNum(qnServiceByMethod(hire, asOf, method));
    return &result;
}

CXlOper* AgeDateImpl(CXlOper& result, double DOB, double TargetAge, const CXlOper& AgeMethod) {
    const std::int32_t method = AgeMethodArg(AgeMethod);
    std::int32_t birth = 0;
    if (!ValidDate(DOB, birth) || !NotNegative(TargetAge) || !InRange(method, 0, kLastAgeMethod))
        return ValueError(result);
    return SetFoundDate(result, qnReachedInTime(qnDateOfAge(birth, method, TargetAge)));
}

CXlOper* ServiceDateImpl(CXlOper& result, double DOH, double TargetService, const CXlOper& ServiceMethod) {
    const std::int32_t method = ServiceMethodArg(ServiceMethod);
    std::int32_t hire = 0;
    if (!ValidDate(DOH, hire) || !NotNegative(TargetService) ||
        !InRange(method, 0, kLastSearchServiceMethod))
        return ValueError(result);
    return SetFoundDate(result, qnReachedInTime(qnDateOfService(hire, method, TargetService)));
}

CXlOper* AgeSvcDateImpl(CXlOper& result, double DOB, double DOH, double TargetAge, double TargetService,
                        const CXlOper& AgeMethod, const CXlOper& ServiceMethod) {
    const std::int32_t ageMethod = AgeMethodArg(AgeMethod);
    const std::int32_t serviceMethod = ServiceMethodArg(ServiceMethod);
    HireAfterBirth dates;
    if (!dates.Read(DOB, DOH) || !InRange(ageMethod, 0, kLastAgeMethod) ||
        !InRange(serviceMethod, 0, kLastSearchServiceMethod) || !NotNegative(TargetService) ||
        !NotNegative(TargetAge))
        return ValueError(result);
    return SetFoundDate(result, qnReachedInTime(qnDateOfAgeService(dates.birth, dates.hire, ageMethod,
                                                                   serviceMethod, TargetAge, TargetService)));
}

CXlOper* PointsDateImpl(CXlOper& result, double DOB, double DOH, double TargetPoints, const CXlOper& AgeMethod,
                        const CXlOper& ServiceMethod) {
    const std::int32_t ageMethod = AgeMethodArg(AgeMethod);
    const std::int32_t serviceMethod = ServiceMethodArg(ServiceMethod);
    HireAfterBirth dates;
    if (!dates.Read(DOB, DOH) || !InRange(ageMethod, 0, kLastAgeMethod) ||
        !InRange(serviceMethod, 0, kLastServiceMethod))
        return ValueError(result);
    return SetFoundDate(result, qnReachedInTime(qnDateOfPoints(dates.birth, dates.hire, ageMethod, serviceMethod,
                                                               TargetPoints)));
}

CXlOper* AgeSvcPointsDateImpl(CXlOper& result, double DOB, double DOH, double TargetAge, double TargetService,
                              double TargetPoints, const CXlOper& AgeMethod, const CXlOper& ServiceMethod) {
    const std::int32_t ageMethod = AgeMethodArg(AgeMethod);
    const std::int32_t serviceMethod = ServiceMethodArg(ServiceMethod);
    HireAfterBirth dates;
    if (!dates.Read(DOB, DOH) || !InRange(ageMethod, 0, kLastAgeMethod) ||
        !InRange(serviceMethod, 0, kLastServiceMethod))
        return ValueError(result);
    return SetFoundDate(result, qnReachedInTime(qnDateOfAgeServicePoints(dates.birth, dates.hire, ageMethod,
                                                                         serviceMethod, TargetAge, TargetService,
                                                                         TargetPoints)));
}

CXlOper* ImpliedDOBImpl(CXlOper& result, double ValuationDate, double TargetAge, const CXlOper& AgeMethod) {
    const std::int32_t method = AgeMethodArg(AgeMethod);
    std::int32_t asOf = 0;
    if (!ValidDate(ValuationDate, asOf) || !InRange(method, 0, kLastAgeMethod) || !NotNegative(TargetAge))
        return ValueError(result);
    return SetFoundDate(result, qnDateOfDuration(asOf, method, TargetAge, true));
}

CXlOper* ImpliedDOHImpl(CXlOper& result, double ValuationDate, double TargetService,
                        const CXlOper& ServiceMethod) {
    const std::int32_t method = ServiceMethodArg(ServiceMethod);
    std::int32_t asOf = 0;
    if (!ValidDate(ValuationDate, asOf) || !InRange(method, 0, kLastServiceMethod) ||
        !NotNegative(TargetService))
        return ValueError(result);
    return SetFoundDate(result, qnDateOfDuration(asOf, method, TargetService, false));
}

}  // namespace qn::worksheet::life

QN_WORKSHEET_FUNCTION(Age, qn::worksheet::life::kAgeRow, qn::worksheet::life::AgeImpl)
QN_WORKSHEET_FUNCTION(AgeDate, qn::worksheet::life::kAgeDateRow, qn::worksheet::life::AgeDateImpl)
QN_WORKSHEET_FUNCTION(AgeSvcDate, qn::worksheet::life::kAgeSvcDateRow, qn::worksheet::life::AgeSvcDateImpl)
QN_WORKSHEET_FUNCTION(AgeSvcPointsDate, qn::worksheet::life::kAgeSvcPointsDateRow,
                      qn::worksheet::life::AgeSvcPointsDateImpl)
QN_WORKSHEET_FUNCTION(ImpliedDOB, qn::worksheet::life::kImpliedDOBRow, qn::worksheet::life::ImpliedDOBImpl)
QN_WORKSHEET_FUNCTION(ImpliedDOH, qn::worksheet::life::kImpliedDOHRow, qn::worksheet::life::ImpliedDOHImpl)
QN_WORKSHEET_FUNCTION(PointsDate, qn::worksheet::life::kPointsDateRow, qn::worksheet::life::PointsDateImpl)
QN_WORKSHEET_FUNCTION(Service, qn::worksheet::life::kServiceRow, qn::worksheet::life::ServiceImpl)
QN_WORKSHEET_FUNCTION(ServiceDate, qn::worksheet::life::kServiceDateRow, qn::worksheet::life::ServiceDateImpl)
