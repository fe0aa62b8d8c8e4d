/*
 * Gets the embedded engine by sending a message to the shared application's delegate.
 */
#include "Common/EngineHost.h"

#include "UIKit/UIApplication.h"

namespace kzt {

Ref<EmbeddedEngine> applicationEngine() {
    Ref<NSObject> delegate = UIApplication::sharedApplication()->delegate();
    return objc::send(delegate.get(), EngineHost::sel::embeddedEngine);
}

}  // namespace kzt
