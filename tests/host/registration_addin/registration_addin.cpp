// A test add-in registered through the add-in's registration table from a
// few sample rows, with bodies that check their coded arguments against the
// row's code set. The stand-in host loads it to see what Excel would see.
#include <mutex>

#include "addin/code_set.h"
#include "addin/registration_table.h"
#include "platform/export.h"
#include "platform/toolkit/app.h"
#include "platform/toolkit/convert.h"
#include "platform/toolkit/wizard.h"
#include "platform/toolkit/xloper.h"
#include "tests/addin/sample_rows.h"

namespace {

using namespace qn::addin;

constexpr const FunctionRow* kSocialSecurity[] = {&sample::kCovCompRow};
constexpr const FunctionRow* kAnnuity[] = {&sample::kAxRow};
constexpr const FunctionRow* kUtility[] = {&sample::kQnRandRow};
constexpr FamilyRows kFamilies[] = {kSocialSecurity, kAnnuity, kUtility};
[[maybe_unused]] const bool kRegistered = RegisterFamilies(kFamilies);

std::recursive_mutex g_lock;

template <bool Older, class Body>
auto Frame(const char* name, Body body) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  CWizardHook::OnFunctionCalled(name);
  CXlOper result;
  try {
    result.SetReturn(body(result));
  } catch (const CXlRuntimeException& e) {
    result.SetError(xlerrValue);
  } catch (...) {
    result.SetError(xlerrValue);
  }
  if constexpr (Older) return result.Ret4();
  else return result.Ret12();
}

CXlOper* CovCompBody(CXlOper& result, const CXlOper& request) {
  constexpr std::size_t kRequest = ArgIndex(sample::kCovCompRow, u"Request");
  static const CScalarConvertParams<short> params("Request", sample::kCovCompArgs[kRequest].flags, 0);
  const short code = params.Convert(request);
  CodeSetOf<sample::kCovCompRow, kRequest>().Check(code, "Request");
  result.SetNum(code);
  return &result;
}

CXlOper* AxBody(CXlOper& result) {
  result.SetString(u"ax");
  return &result;
}

}  // namespace

QN_EXPORT LPXLOPER12 CovComp_12(int, int, double, double, LPXLOPER12 request) {
  return Frame<false>("CovComp", [&](CXlOper& r) { return CovCompBody(r, CXlOper(request)); });
}
QN_EXPORT LPXLOPER CovComp_4(int, int, double, double, LPXLOPER request) {
  return Frame<true>("CovComp", [&](CXlOper& r) { return CovCompBody(r, CXlOper(request)); });
}
QN_EXPORT LPXLOPER12 ax_12(LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12, LPXLOPER12,
                           LPXLOPER12, LPXLOPER12, LPXLOPER12) {
  return Frame<false>("ax", [&](CXlOper& r) { return AxBody(r); });
}
QN_EXPORT LPXLOPER ax_4(LPXLOPER, LPXLOPER, LPXLOPER, LPXLOPER, LPXLOPER, LPXLOPER, LPXLOPER, LPXLOPER,
                        LPXLOPER) {
  return Frame<true>("ax", [&](CXlOper& r) { return AxBody(r); });
}
QN_EXPORT double qnRand_12() { return 0.5; }
QN_EXPORT double qnRand_4() { return 0.5; }
