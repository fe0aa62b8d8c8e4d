#include "Capture/KZTCommandViewSlot.h"

namespace {
// Set once, when the command view's class is registered, before any window hook runs.
KZTCommandViewSlot::Provider gProvider{};
}  // namespace

void KZTCommandViewSlot::setProvider(Provider provider) { gProvider = provider; }

Ref<UIView> KZTCommandViewSlot::shared() { return gProvider.shared ? gProvider.shared() : nullptr; }

UIView* KZTCommandViewSlot::existing() { return gProvider.existing ? gProvider.existing() : nullptr; }
