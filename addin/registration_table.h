// The one place where the worksheet families become registrations. The
// worksheet layer hands over its families in registration order; this table
// describes every row, links it into the toolkit's registration list
// (newest first, so the first family ends the list) and registers its
// function-wizard lists. The order therefore never depends
// on the order in which files are initialised.
#pragma once

#include <deque>
#include <span>
#include <string_view>

#include "addin/function_description.h"
#include "addin/function_row.h"

namespace qn::addin {

// One family's rows in registration order, as the family file lists them.
using FamilyRows = std::span<const FunctionRow* const>;

class RegistrationTable {
 public:
  RegistrationTable() = default;
  RegistrationTable(const RegistrationTable&) = delete;
  RegistrationTable& operator=(const RegistrationTable&) = delete;

  // Describes the families' rows in order and offers each to the toolkit. Acts once: a second call would link descriptors twice, so
  // it is refused (false).
  bool Register(std::span<const FamilyRows> families);

  // Every described row in registration order.
  const std::deque<FunctionDescription>& Descriptions() const noexcept { return described_; }
  const FunctionDescription* Find(std::u16string_view name) const;

 private:
  void Offer(FunctionDescription& description);

  std::deque<FunctionDescription> described_;
  bool done_ = false;
};

// The add-in's table; its descriptors live until the process ends.
RegistrationTable& AddinRegistrationTable();

// What the worksheet layer calls, once, from its single registration-order
// file, while the library loads. It throws nothing: when memory runs out
// the table is left incomplete, RegistrationFailed is true and the add-in
// refuses to attach (a failure thrown by a namespace-scope initialiser would
// end the host instead).
bool RegisterFamilies(std::span<const FamilyRows> families) noexcept;
bool RegistrationFailed() noexcept;

}  // namespace qn::addin
