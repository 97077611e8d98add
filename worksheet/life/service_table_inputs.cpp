// The checks of the service table's arguments, in the order the user meets
// them: shape, required values, dates, gender, delay, then InputRange row by row.
#include "worksheet/life/service_table_inputs.h"

#include <array>
#include <cmath>
#include <string>

#include "runtime/age_service.h"
#include "runtime/date_search.h"
#include "worksheet/common/operands.h"
#include "worksheet/common/text_helpers.h"

namespace qn::worksheet::life {
namespace {

constexpr int kCalendarMonths = 3;
constexpr double kLastAge = 1096;  // above this a value is a date

constexpr char16_t kShapeText[] = u"Input must be 7 rows and 5 columns. See required input format.";
constexpr char16_t kRequiredText[] = u"InputRange, ValuationDate, DOB/Age and Gender are required";
constexpr char16_t kUniformText[] = u"Uniform random variable must be in range [0,1]";
constexpr char16_t kValDateText[] = u"Valuation date must be between Jan 1 1903 and Dec 31 2499.";
constexpr char16_t kGenderText[] = u"Gender must be male or female, 1 or 2.";
constexpr char16_t kDelayText[] = u"Decrements are delayed too far out.";
constexpr char16_t kTitlesText[] =
    u"The left column must contain in order:  Final, Retirement(3), Retirement(2), Retirement(1), "
    u"Termination, Disability, Death";
constexpr char16_t kEmptyTitleText[] = u"Decrement title must not be empty.  See column 1.";
constexpr char16_t kLabelText[] = u"The labels in column 2 must be empty or text strings.";
constexpr char16_t kFinalText[] =
    u"Final decrement must be specified.  Please provide a label and an eligibility date or age.";
constexpr char16_t kTableText[] =
    u"Cells specifying decrement tables must be empty or text.  See columns 4 and 5.";
constexpr char16_t kEligibilityText[] =
    u"Valid eligibility ages or eligibility dates must be specified for Final, and Retirement decrements.  "
    u"See column 3, rows 1-4.";
constexpr char16_t kFinalAgeText[] = u"Final decrement age must be in the range [0,150].";

constexpr std::array<std::u16string_view, kDecrementCount> kTitles = {
    u"FINAL", u"RETIREMENT(3)", u"RETIREMENT(2)", u"RETIREMENT(1)", u"TERMINATION", u"DISABILITY", u"DEATH"};

std::int32_t Whole(double value) { return qnWholeInRange(value, -2147483648.0, 2147483647.0, 0); }

// 1 male, 2 female, 0 neither.
int GenderCode(const CXlOper& gender) {
    if (gender.IsString()) {
        const std::u16string text = gender.GetStringW();
        if (text.empty()) return 0;
        if (text[0] == u'M' || text[0] == u'm') return 1;
        if (text[0] == u'F' || text[0] == u'f') return 2;
        return 0;
    }
    const int code = qnWholeOr(gender, 0);
    return code == 1 || code == 2 ? code : 0;
}

void ReadDelay(const CXlOper& delay, ServiceInputs& in) {
    const std::int32_t vd = in.valuationDate;
    in.delayDate = vd;
    in.delayYears = 0;
    if (qnOmitted(delay)) return;
    const double z = qnNumberOr(delay, 0.0);
    if (z > kLastAge) {
        const std::int32_t dd = Whole(z);
        if (dd > vd) {
            in.delayDate = dd;
            in.delayYears = qnAgeByMethod(vd, dd, kCalendarMonths);
        }
    } else if (z > 0) {
        in.delayDate = qnDateOfAge(vd, kCalendarMonths, z);
        in.delayYears = qnServiceByMethod(vd, in.delayDate, kCalendarMonths);
    }
}

const char16_t* ReadTitlesAndLabels(const CXlOper& range, DecrementSpecs& specs) {
    for (int i = 0; i < kDecrementCount; ++i) {
        std::u16string title;
        bool nonEmpty = false;
        if (!qnReadTextCell(range.Cell(i, 0), title, nonEmpty)) return kTitlesText;
        if (!nonEmpty) return kEmptyTitleText;
        qnToUpper(title);
        if (title != kTitles[i]) return kTitlesText;
        std::u16string label;
        if (!qnReadTextCell(range.Cell(i, 1), label, nonEmpty)) return kLabelText;
        if (nonEmpty) {
            specs[i].label = std::move(label);
            specs[i].present = true;
        }
    }
    return nullptr;
}

const char16_t* ReadTables(const CXlOper& range, int gender, DecrementSpecs& specs) {
    for (int i = kRet3; i <= kDeath; ++i) {
        if (!specs[i].present) continue;
        bool nonEmpty = false;
        if (!qnReadTextCell(range.Cell(i, gender == 1 ? 3 : 4), specs[i].table, nonEmpty)) return kTableText;
    }
    return nullptr;
}

const char16_t* ReadEligibility(const CXlOper& range, std::int32_t birth, DecrementSpecs& specs) {
    for (int i = kFinal; i <= kRet1; ++i) {
        if (!specs[i].present) continue;
        if (!qnReadAgeOrDateCell(range.Cell(i, 2), birth, specs[i].switchAge, specs[i].switchDate))
            return kEligibilityText;
    }
    return nullptr;
}

// Steps up to the gender: the single arguments.
const char16_t* ReadPerson(const ServiceArguments& args, ServiceRequest& request) {
    ServiceInputs& in = request.inputs;
    const double vd = qnNumberOr(args.valuationDate, 0.0);
    if (!(vd >= 1097 && vd < 219148)) return kValDateText;
    in.valuationDate = Whole(vd);
    const double x = qnNumberOr(args.birthOrAge, 0.0);
    in.birth = x > kLastAge ? Whole(x) : qnDateOfDuration(in.valuationDate, kCalendarMonths, x, true);
    in.valuationAge = qnAgeByMethod(in.birth, in.valuationDate, kCalendarMonths);
    const double y = qnNumberOr(args.hireOrAge, 0.0);
    in.hire = y > kLastAge ? Whole(y) : qnDateOfAge(in.birth, kCalendarMonths, y);
    in.hireAge = qnAgeByMethod(in.birth, in.hire, kCalendarMonths);
    request.gender = GenderCode(args.gender);
    if (request.gender == 0) return kGenderText;
    ReadDelay(args.delay, in);
    in.delayAge = qnAgeByMethod(in.birth, in.delayDate, kCalendarMonths);
    if (in.delayAge > 129) return kDelayText;
    return nullptr;
}

}  // namespace

const char16_t* qnReadServiceArguments(const ServiceArguments& args, ServiceRequest& request) {
    const CXlOper range = qnCoercedValue(args.inputRange);
    if (range.GetCols() != 5 || range.GetRows() != kDecrementCount) return kShapeText;
    if (!range.IsMulti() || qnOmitted(args.valuationDate) || qnOmitted(args.birthOrAge) || qnOmitted(args.hireOrAge) ||
        qnOmitted(args.gender))
        return kRequiredText;
    // An empty UniformRand cell asks for no pick, as an omitted argument does.
    if (!qnOmitted(args.uniformRand)) {
        const double u = args.uniformRand.ToDouble();
        if (!(u >= 0 && u <= 1)) return kUniformText;
        request.u = u;
    }
    if (const char16_t* message = ReadPerson(args, request)) return message;
    DecrementSpecs& specs = request.specs;
    ServiceInputs& in = request.inputs;
    if (const char16_t* message = ReadTitlesAndLabels(range, specs)) return message;
    if (!specs[kFinal].present) return kFinalText;
    if (const char16_t* message = ReadTables(range, request.gender, specs)) return message;
    for (int i : {kDisability, kDeath}) {
        specs[i].switchAge = in.valuationAge;
        specs[i].switchDate = in.valuationDate;
    }
    if (const char16_t* message = ReadEligibility(range, in.birth, specs)) return message;
    if (in.delayAge > specs[kFinal].switchAge) {
        specs[kFinal].switchAge = in.delayAge;
        specs[kFinal].switchDate = in.delayDate;
    }
    in.finalAge = specs[kFinal].switchAge;
    in.finalDate = specs[kFinal].switchDate;
    if (!(in.finalAge >= 0 && in.finalAge <= 150)) return kFinalAgeText;
    if (specs[kTermination].present) {
        specs[kTermination].switchAge = in.valuationAge;
        specs[kTermination].switchDate = in.valuationDate;
    }
    return nullptr;
}

}  // namespace qn::worksheet::life
