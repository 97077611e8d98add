#include "tables/series_prepare.h"
// The C header's prototypes must match the definitions below.
#define QN_HAVE_CORE_TYPES
#include "include/quennex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/entry/entry.h"
#include "runtime/date_text.h"
#include "runtime/text.h"
#include "tables/cola_column.h"

namespace {


struct Segment {
    double origin, rate, factor, from;
};
static_assert(sizeof(Segment) == 32);

template <class T> T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The timing convention a first pair's time names: 0, -1 (late spot) or -2
// (forward), or the 16-bit forms of the last two (65535, 65534), which the
// series writers pass.
bool TimingOfCode(std::int64_t code, std::uint16_t& timing) {
    if (code == -2 || code == qnTimingForward) timing = qnTimingForward;
    else if (code == -1 || code == qnTimingSpotLate) timing = qnTimingSpotLate;
    else if (code == 0) timing = qnTimingSpot;
    else return false;
    return true;
}

// Steps shared by the interest builders. The exported builder takes any
// rate above -1; the writers' (`narrow`) only rates within +-0.99.
bool BuildInterest(const double* values, std::uint16_t count, std::uint16_t type, void* out, double shift,
                   bool narrow) {
    if (out == nullptr || values == nullptr || !(shift >= 0.0) || count < 1 || count > qnPreparedSeriesMaxInputs)
        return false;
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::memset(bytes, 0, 24);
    const auto rateRefused = [narrow](double r) {
        if (std::isnan(r)) return true;
        return narrow ? (r < -0.99 || r > 0.99) : r <= -0.999999999999;
    };

    Segment segments[qnPreparedSeriesMaxInputs];
    int m = 0;
    std::uint16_t layout = 2, timing = qnTimingSpot;
    const auto add = [&](double origin, double rate) {
        if (m > 0 && std::fabs(rate - segments[m - 1].rate) < 1e-10) {
            segments[m - 1].origin = origin;
        } else {
            segments[m++] = {origin, rate, 1.0, 0.0};
        }
    };
    if (type == 1) {
        for (int k = count - 1; k >= 0; --k) {
            if (rateRefused(values[k])) return false;
            add(k, values[k]);
        }
        layout = m == 1 ? 0 : (m == count ? 1 : 2);
    } else {
        // Pairs. The first time carries the convention for type 2 and reads
        // as time 0; the caller's array keeps it.
        double firstTime = values[0];
        if (type == 2) {
            if (!(std::fabs(values[0]) < 2147483648.0)) return false;
            if (!TimingOfCode(static_cast<std::int64_t>(values[0]), timing)) return false;
            firstTime = 0.0;
        }
        for (int k = count - 1; k >= 0; --k) {
            const double time = k == 0 ? firstTime : values[2 * k];
            if (rateRefused(values[2 * k + 1]) || std::isnan(time)) return false;
            add(time, values[2 * k + 1]);
        }
        layout = m == 1 ? 0 : 2;
    }

    segments[m - 1] = {0.0, segments[m - 1].rate, 1.0, 0.0};
    for (int i = m - 2; i >= 0; --i) {
        Segment& s = segments[i];
        if (timing == qnTimingForward) {
            s.factor = std::pow(1.0 + segments[i + 1].rate, s.origin - segments[i + 1].origin) * segments[i + 1].factor;
            s.from = s.origin;
        } else {
            s.factor = std::pow(1.0 + s.rate, s.origin);
            s.from = timing == qnTimingSpot ? qnRateSchedule::SpotFrom(s.origin) : s.origin + qnRateSchedule::kStepLead;
        }
    }
    const qnPreparedSeriesHead head{static_cast<std::uint32_t>(16 + 32 * m), qnPreparedSeriesBase, layout, timing,
                                    static_cast<std::uint16_t>(m), 0};
    std::memcpy(bytes, &head, sizeof head);
    std::memcpy(bytes + 16, segments, sizeof(Segment) * m);
    if (shift > 0.0) return qnRebasePreparedSeries(out, qnPreparedSeriesBytes, shift, true);
    return true;
}

// Yearly values read as `reading` says: yearly rates from year 1 (n + 1
// segments), a starting factor then rates, or the factor of each year (n
// segments each). A segment depends on the values of its own and earlier
// years alone, so the first years of a column build as the whole column
// builds them.
void BuildYearlyCola(const double* values, int n, qnColaColumnReading reading, qnRateSchedule* out) {
    switch (reading.kind) {
        case qnColaColumnKind::Rates:
            // The first increase at time 1.
            out[n] = {0.0, 0.0, 1.0, 0.0};
            for (int i = n - 1; i >= 0; --i) {
                const double r = values[n - i - 1];
                const double year = n - i;
                out[i] = {year, r, (1.0 + r) * out[i + 1].factor, qnRateSchedule::SpotFrom(year)};
            }
            return;
        case qnColaColumnKind::StartThenRates: {
            // The starting factor in its year, 0 before it, then yearly rates.
            // The factor counts as a rate of 0 in its own year.
            const int j = reading.start;
            double factor = 0.0;
            for (int k = 0; k < n; ++k) {
                double rate = 0.0;
                if (k == j) factor = values[j];
                else if (k > j) {
                    rate = values[k];
                    factor *= 1.0 + rate;
                }
                out[n - 1 - k] = {static_cast<double>(k), rate, factor, k == 0 ? 0.0 : qnRateSchedule::SpotFrom(k)};
            }
            return;
        }
        case qnColaColumnKind::Factors:
            for (int k = 0; k < n; ++k)
                out[n - 1 - k] = {static_cast<double>(k), 0.0, values[k], k == 0 ? 0.0 : qnRateSchedule::SpotFrom(k)};
            return;
    }
}

}  // namespace

bool qnRebasePreparedSeries(void* series, std::uint32_t capacity, double x, bool setLayout) {
    if (series == nullptr || capacity < 16 + 32 || !(x > 0.0)) return false;
    auto* bytes = static_cast<std::uint8_t*>(series);
    qnPreparedSeriesHead head;
    std::memcpy(&head, bytes, sizeof head);
    const std::uint32_t m = head.count;
    if (m < 1 || 16 + 32ull * m > capacity || 16 + 32ull * m > head.totalBytes) return false;
    // In place, one segment at a time: the buffer need not be aligned.
    std::uint8_t* at = bytes + 16;
    const auto read = [at](std::uint32_t i) {
        qnRateSchedule g;
        std::memcpy(&g, at + 32 * i, sizeof g);
        return g;
    };
    // The segment in force at x, as the lookup reads it there.
    std::uint32_t j = 0;
    qnRateSchedule inForce = read(0);
    while (j + 1 < m && !qnRateSchedule::Reaches(&inForce, x)) inForce = read(++j);
    const double d = inForce.Accumulation(x);
    // The later segments discount from x: their times move by x and their
    // factors are measured against the accumulation at x. Near x a from-time
    // less x is exact, so one that was not in force at x stays out of force
    // at the new time 0.
    for (std::uint32_t i = 0; i < j; ++i) {
        qnRateSchedule g = read(i);
        g.originTime -= x;
        g.fromTime -= x;
        g.factor /= d;
        std::memcpy(at + 32 * i, &g, sizeof g);
    }
    // The one in force at x discounts at its own rate from the new time 0
    // on, whatever its origin and convention: it becomes the terminal one.
    const qnRateSchedule terminal{0.0, inForce.annualRate, 1.0, 0.0};
    std::memcpy(at + 32 * j, &terminal, sizeof terminal);
    head.count = static_cast<std::uint16_t>(j + 1);
    if (setLayout) head.layout = 2;
    std::memcpy(bytes, &head, sizeof head);
    return true;
}

QN_C_EXPORT(qn_PrepareRateSeries, false)
(const double* values, std::uint16_t count, std::uint16_t type, void* out, double shift) {
    return BuildInterest(values, count, type, out, shift, false);
}

bool qnBuildRateSeries(std::uint16_t count, std::uint16_t type, double shift, const double* values, void* out) {
    return BuildInterest(values, count, type, out, shift, true);
}

QN_C_EXPORT(qn_PrepareCOLASeries, false)
(const double* values, std::uint16_t count, std::uint16_t type, qnRateSchedule* out, double shift) {
    if (values == nullptr || out == nullptr || count < 1 || count > 2412 || (type != 1 && type != 2) ||
        !(shift >= 0.0))
        return false;
    const int n = count;
    if (type == 1) {
        for (int k = 0; k < n; ++k)
            if (std::isnan(values[k])) return false;
        BuildYearlyCola(values, n, qnReadColaColumn(values, n), out);
    } else {
        if (!(values[0] >= 0.0)) return false;
        for (int k = n - 1; k >= 0; --k) {
            const double t = values[2 * k];
            if (std::isnan(t) || std::isnan(values[2 * k + 1])) return false;
            out[n - 1 - k] = {t, 0.0, values[2 * k + 1], qnRateSchedule::SpotFrom(t)};
        }
        int written = n;
        if (values[0] > 0.0) out[written++] = {0.0, 0.0, 0.0, 0.0};  // nothing is paid before the first time
        out[written - 1].fromTime = 0.0;
    }
    if (shift > 0.0) qnShiftRateSchedule(out, shift);
    return true;
}

// ------------------------------------------------------------ query texts
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

const char16_t* OperatorText(std::int16_t rule) {
    switch (rule) {
    case qnRuleEqual: return u"  =  ";
    case qnRuleAtOrAfter: return u"  >=  ";
    case qnRuleAfter: return u"  >  ";
    case qnRuleAtOrBefore: return u"  <=  ";
    case qnRuleBefore: return u"  <  ";
    default: return nullptr;
    }
}

void AppendDecimal(std::u16string& out, std::int64_t v, int width = 0) {
    std::string digits = std::to_string(v);
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
    for (char c : digits) out.push_back(static_cast<char16_t>(c));
}

// Years a query text can carry: finite and below 1000 (three digits).
bool YearsFit(double number) { return std::isfinite(number) && number < 1000.0; }

// The fewest elapsed years a query text writes: its ninth decimal, the last
// one the text shows.
constexpr double kLeastWrittenYears = 1e-9;

// Integer part (at most three digits), then up to nine decimals, truncated,
// without trailing zeros.
void AppendYears(std::u16string& out, double number) {
    const auto whole = static_cast<std::int64_t>(std::trunc(number));
    AppendDecimal(out, whole);
    const auto decimals = static_cast<std::int64_t>(std::trunc((number - whole + 1e-15) * 1e9));
    if (decimals <= 0) return;
    std::u16string tail;
    AppendDecimal(tail, decimals % 1000000000, 9);
    while (!tail.empty() && tail.back() == u'0') tail.pop_back();
    if (tail.empty()) return;
    out.push_back(u'.');
    out += tail;
}

}  // namespace

bool qnParseSeriesQuery(std::u16string_view text, qnSeriesQuery& query) {
    query = qnSeriesQuery{};
    const std::size_t op = text.find_first_of(u"=<>");
    if (op == std::u16string_view::npos) {
        if (text.size() > 62) return false;
        query.name = std::u16string(text);
        return true;
    }
    if (op > 62) return false;
    std::size_t pos = op + 1;
    std::int16_t rule = qnRuleEqual;
    if (text[op] != u'=') {
        if (op + 1 >= text.size()) return false;
        const bool orEqual = text[op + 1] == u'=';
        if (orEqual) ++pos;
        rule = text[op] == u'<' ? (orEqual ? qnRuleAtOrBefore : qnRuleBefore) : (orEqual ? qnRuleAtOrAfter : qnRuleAfter);
    }
    std::u16string name(text.substr(0, op));
    if (!name.empty() && IsBlank(name.back())) name.pop_back();

    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) return false;
    const std::size_t at = text.find(u'@', pos);
    const std::u16string_view dateText = text.substr(pos, (at == std::u16string_view::npos ? text.size() : at) - pos);
    if (dateText.size() > 60) return false;
    const std::u16string simplified = qnSimplified(dateText);
    qnDate date;
    bool found = false;
    for (const auto pattern : qnDatePatterns) {
        date = qnDateFromString(simplified, pattern);
        if (qnDateIsValid(date)) {
            found = true;
            break;
        }
    }
    if (!found) return false;

    double number = 0.0;
    pos = at == std::u16string_view::npos ? text.size() : at;
    if (at != std::u16string_view::npos) {
        pos = at + 1;
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        if (pos >= text.size()) return false;
        bool digit = false;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            if (number < 1000.0) number = number * 10.0 + (text[pos] - u'0');
            digit = true;
            ++pos;
        }
        if (pos < text.size() && text[pos] == u'.') {
            ++pos;
            double scale = 0.1;
            int counted = 0;
            while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
                if (counted++ < 14) {
                    number += (text[pos] - u'0') * scale;
                    scale /= 10.0;
                }
                digit = true;
                ++pos;
            }
        }
        if (!digit) return false;
        if (number > 1000.0) number = 999.0;
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
    }
    if (pos != text.size()) return false;
    query.name = std::move(name);
    query.rule = rule;
    query.day = date.day;
    query.month = date.month;
    query.year = date.year;
    query.number = number;
    return true;
}

bool qnMakeSeriesQuery(std::u16string_view text, std::int32_t day, std::int32_t month, std::int32_t year,
                       std::int16_t rule, double number, std::u16string& out) {
    qnSeriesQuery q;
    if (!qnParseSeriesQuery(text, q)) return false;
    const bool textRule = q.rule != qnRuleNone;
    const bool argumentRule = rule != qnRuleNone;
    if (textRule == argumentRule) return false;
    if (textRule) rule = q.rule;
    if (q.year != 0) {
        if (year != 0) return false;
        day = q.day;
        month = q.month;
        year = q.year;
    }
    number += q.number;
    out.clear();
    if (!YearsFit(number)) return false;
    if (year != 0) {
        const char16_t* op = OperatorText(rule);
        if (op == nullptr || year < 0 || year > 9999) return false;
        // The operator carries its own two blanks on each side: a name that
        // held an operator keeps none of the blanks that stood before it.
        out = q.name;
        while (!out.empty() && IsBlank(out.back())) out.pop_back();
        out += op;
        AppendDecimal(out, month);
        out.push_back(u'/');
        AppendDecimal(out, day);
        out.push_back(u'/');
        AppendDecimal(out, year, 4);
        if (number >= kLeastWrittenYears) {
            out += u"  @  ";
            AppendYears(out, number);
        }
        return true;
    }
    if (number <= kLeastWrittenYears) {
        out = q.name;
        return true;
    }
    std::u16string name = q.name;
    const std::size_t at = name.find(u'@');
    if (at != std::u16string::npos) {
        // A name that already carries "@ years": add them and write it anew.
        qnSeriesQuery carried;
        std::u16string probe = u"x = 1/1/2000 " + name.substr(at);
        if (qnParseSeriesQuery(probe, carried)) number += carried.number;
        if (!YearsFit(number)) return false;
        name.erase(at);
        while (!name.empty() && IsBlank(name.back())) name.pop_back();
        name += u"  ";
    }
    out = name;
    out += u"@  ";
    AppendYears(out, number);
    return true;
}

QN_C_EXPORT(qn_MakeSeriesQuery, 0)
(const char16_t* text, std::int32_t day, std::int32_t month, std::int32_t year, std::int16_t rule, double number,
 char16_t* out) {
    if (text == nullptr || out == nullptr) return 0;
    std::u16string result;
    if (!qnMakeSeriesQuery(std::u16string_view(text), day, month, year, rule, number, result)) return 0;
    if (result.size() + 1 > static_cast<std::size_t>(qnSeriesQueryUnits)) return 0;
    std::memcpy(out, result.c_str(), (result.size() + 1) * sizeof(char16_t));
    return 1;
}

// ----------------------------------------------- stored-series searching
bool qnSeriesIndexView::Assign(std::span<const std::uint8_t> body) {
    body_ = {};
    epochCount_ = epochLength_ = 0;
    if (body.size() < 68) return false;
    const int count = Load<std::uint16_t>(body.data() + 4);
    const int length = Load<std::uint16_t>(body.data() + 6);
    if (length == 0 || count > qnNoSeriesEpoch || body.size() < 68 + 8ull * count) return false;
    body_ = body;
    epochCount_ = count;
    epochLength_ = length;
    return true;
}

std::int32_t qnSeriesIndexView::I32(std::size_t at) const {
    return at + 4 <= body_.size() ? Load<std::int32_t>(body_.data() + at) : 0;
}

std::uint64_t qnSeriesIndexView::Version() const {
    return body_.size() >= 24 ? Load<std::uint64_t>(body_.data() + 16) : 0;
}

std::uint32_t qnSeriesIndexView::InformationBytes() const {
    if (body_.size() < 56) return 0;
    return std::min<std::uint32_t>(Load<std::uint16_t>(body_.data() + 54), static_cast<std::uint32_t>(body_.size()));
}

int qnFindSeriesEpoch(const qnSeriesIndexView& index, std::int32_t key, std::int16_t rule) {
    const int count = index.EpochCount();
    const std::int64_t length = index.EpochLength();
    if (length == 0) return qnNoSeriesEpoch;
    const std::int64_t first = index.FirstKey();
    const auto epochOf = [&](std::int64_t k) -> std::int64_t { return k < first ? -1 : (k - first) / length; };
    std::int64_t e;
    const std::int64_t k = key;
    if (rule == qnRuleEqual) {
        e = epochOf(k);
    } else if (rule == qnRuleAtOrBefore || rule == qnRuleBefore) {
        const std::int64_t kk = rule == qnRuleBefore ? k - 1 : k;
        if (kk < index.EarliestKey()) return qnNoSeriesEpoch;
        e = epochOf(std::min<std::int64_t>(index.LatestKey(), kk));
        if (e >= count) return qnNoSeriesEpoch;
        while (e >= 0 && kk < index.EpochFirst(static_cast<int>(e))) --e;
    } else if (rule == qnRuleAtOrAfter || rule == qnRuleAfter) {
        const std::int64_t kk = rule == qnRuleAfter ? k + 1 : k;
        if (kk > index.LatestKey()) return qnNoSeriesEpoch;
        e = epochOf(std::max<std::int64_t>(index.EarliestKey(), kk));
        if (e < 0) return qnNoSeriesEpoch;
        while (e < count && index.EpochLast(static_cast<int>(e)) < kk) ++e;
    } else {
        return qnNoSeriesEpoch;
    }
    if (e < 0 || e >= count) return qnNoSeriesEpoch;
    return static_cast<int>(e);
}

std::uint32_t qnSeriesRecordBytes(const std::uint8_t* record) {
    return record == nullptr ? 0 : Load<std::uint32_t>(record);
}

const std::uint8_t* qnFindSeriesRecord(const qnSeriesIndexView& index, std::span<const std::uint8_t> epoch, int e,
                                       std::int32_t key, std::int16_t rule) {
    if (e < 0 || e >= index.EpochCount()) return nullptr;
    const std::int64_t base = index.EpochBase(e);
    const std::int64_t length = index.EpochLength();
    // An epoch that starts beyond the key range holds no key.
    if (base > std::numeric_limits<std::int32_t>::max()) return nullptr;
    const std::int64_t f = index.EpochFirst(e);
    const std::int64_t l = index.EpochLast(e);
    // The checked record of a key, or null.
    const auto recordOf = [&](std::int64_t k) -> const std::uint8_t* {
        const std::int64_t slot = k - base;
        if (slot < 0 || slot >= length || 4 * slot + 4 > static_cast<std::int64_t>(epoch.size())) return nullptr;
        const std::uint32_t offset = Load<std::uint32_t>(epoch.data() + 4 * slot);
        if (offset == 0 || offset > epoch.size() || epoch.size() - offset < qnPreparedSeriesHeadBytes) return nullptr;
        const std::uint8_t* r = epoch.data() + offset;
        qnPreparedSeriesHead head;
        std::memcpy(&head, r, sizeof head);
        if (head.count < 1 || head.count > qnRateRecordMaxSegments) return nullptr;
        if (head.totalBytes < 16u + 32u * head.count || head.totalBytes > qnRateRecordBytes ||
            head.totalBytes > epoch.size() - offset)
            return nullptr;
        return r;
    };
    const std::int64_t k = key;
    if (rule == qnRuleEqual) {
        return (f <= k && k <= l) ? recordOf(k) : nullptr;
    }
    if (rule == qnRuleAtOrAfter || rule == qnRuleAfter) {
        const std::int64_t kk = rule == qnRuleAfter ? k + 1 : k;
        if (kk > l) return nullptr;
        if (kk <= f) return recordOf(f);
        // Held to the epoch's own keys: its first and last key come from the
        // index and may lie far outside them.
        for (std::int64_t x = std::max(kk, base), end = std::min(l, base + length - 1); x <= end; ++x)
            if (const auto* r = recordOf(x)) return r;
        return nullptr;
    }
    if (rule == qnRuleAtOrBefore || rule == qnRuleBefore) {
        const std::int64_t kk = rule == qnRuleBefore ? k - 1 : k;
        if (kk < f) return nullptr;
        if (kk >= l) return recordOf(l);
        for (std::int64_t x = std::min(kk, base + length - 1), end = std::max(f, base); x >= end; --x)
            if (const auto* r = recordOf(x)) return r;
        return nullptr;
    }
    return nullptr;
}
