#include "addin/registration_table.h"

#include <atomic>

#include "addin/wizard_list.h"
#include "platform/toolkit/wizard.h"

namespace qn::addin {

bool RegistrationTable::Register(std::span<const FamilyRows> families) {
  if (done_) return false;
  done_ = true;
  for (FamilyRows family : families) {
    for (const FunctionRow* row : family) {
      if (!row) continue;
      FunctionDescription& description = described_.emplace_back(*row);
      Offer(description);
    }
  }
  return true;
}

// Links the descriptor, then registers the wizard lists in argument order.
void RegistrationTable::Offer(FunctionDescription& description) {
  CXlStaticRegistrar link(&description.Descriptor());
  const FunctionRow& row = description.Row();
  for (std::size_t position = 0; position < row.args.size(); ++position) {
    const ArgRow& arg = row.args[position];
    if (!HasWizardList(arg)) continue;
    const std::u16string text = WizardListText(row, arg);
    CXlWizExUIArgumentListCreator::Register(description.Name().c_str(), static_cast<int>(position),
                                            text.c_str(), WizardValueSeparator(row, arg),
                                            kWizardItemSeparator);
  }
}

const FunctionDescription* RegistrationTable::Find(std::u16string_view name) const {
  for (const FunctionDescription& d : described_)
    if (d.Row().name == name) return &d;
  return nullptr;
}

RegistrationTable& AddinRegistrationTable() {
  static RegistrationTable table;
  return table;
}

namespace {
std::atomic<bool> g_registrationFailed{false};
}  // namespace

bool RegisterFamilies(std::span<const FamilyRows> families) noexcept {
  try {
    return AddinRegistrationTable().Register(families);
  } catch (...) {
    g_registrationFailed.store(true);
    return false;
  }
}

bool RegistrationFailed() noexcept { return g_registrationFailed.load(); }

}  // namespace qn::addin
