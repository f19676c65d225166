/*
 * Builds the ownership tree of components, converts integers strictly and zeroes registered
 * variables between program loads. An owner deletes its components newest first, so later ones may
 * still use earlier ones.
 */
#include "Core.h"

#include <algorithm>
#include <charconv>
#include <limits>

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  // The owner will delete this object, so an owned component must come from new.
  if (owner_) owner_->components_.emplace_back(this);
}

TComponent::~TComponent() { DestroyComponents(); }

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    // Release first: the component's destructor must not find itself in the list.
    std::unique_ptr<TComponent> last = std::move(components_.back());
    components_.pop_back();
  }
}

void Abort() { throw EAbort(); }

int StrToInt(const String& S) {
  const char* first = S.data();
  const char* last = S.data() + S.size();
  if (first != last && *first == '+') ++first;  // from_chars takes '-' but not '+'
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // Catches "+-5": with the plus skipped, from_chars would accept the rest as -5.
  const bool bareSign = first != S.data() && first != last && *first == '-';
  if (first == last || error != std::errc() || end != last || bareSign) {
    throw EConvertError("'" + S + "' is not a valid integer value");
  }
  return value;
}

String IntToStr(int Value) { return std::to_string(Value); }

namespace toolkit::detail {
namespace {
// A function-local static exists from its first use, so globals in other units can register during
// static initialisation, whatever their order.
std::vector<std::function<void()>>& UnitVars() {
  static std::vector<std::function<void()>> resets;
  return resets;
}
}  // namespace

void RegisterUnitVar(std::function<void()> reset) { UnitVars().push_back(std::move(reset)); }

void ResetUnitVars() {
  for (const auto& reset : UnitVars()) reset();
}
}  // namespace toolkit::detail
