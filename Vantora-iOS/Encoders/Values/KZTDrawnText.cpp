/*
 * Keeps one process-wide receiver of drawn texts and repairs attributes whose kern is the null
 * object. Without a receiver, a hand-over drops the text unmade.
 */
#include "Encoders/Values/KZTDrawnText.h"

#include <atomic>

#include "Foundation/NSValue.h"

namespace {
std::atomic<KZTDrawnTextReceiver> gReceiver{nullptr};
}  // namespace

void KZTSetDrawnTextReceiver(KZTDrawnTextReceiver receiver) { gReceiver.store(receiver, std::memory_order_release); }

void KZTHandOverDrawnText(CGPoint point, CGRect rect, const KZTDrawnText& text, NSStringDrawingContext* context, long options) {
    // Loaded once into a local, so the test and the call see the same receiver even if another
    // thread clears it between them.
    if (KZTDrawnTextReceiver receiver = gReceiver.load(std::memory_order_acquire)) receiver(point, rect, text, context, options);
}

Ref<NSDictionary> kzt_correctAttributesIfNeeded(NSDictionary* attributes) {
    if (!attributes || !objc::isKindOf<NSNull>(attributes->objectForKey(NSKernAttributeName))) return attributes;
    Ref<NSMutableDictionary> corrected = NSMutableDictionary::dictionaryWithDictionary(attributes);
    corrected->setObject(NSNumber::numberWithInt(0), NSKernAttributeName);
    return corrected;
}
