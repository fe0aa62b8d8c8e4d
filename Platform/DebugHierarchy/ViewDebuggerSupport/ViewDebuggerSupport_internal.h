// Shared by the files of the support library: the toolkit's objects for the view-debugging service.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "DebugHierarchy/DebugHierarchyProvider.h"
#include "UIKit/UIImage.h"

class UIView;
class CALayer;

namespace dbg::uikit {

// Every property the support library reports, by the name of the class that declares it.
const std::unordered_map<std::string, std::vector<PropertyDefinition>>& propertyCatalogue();

// The objects of the live process: the application, the main screen, the scenes, their windows and
// everything below them.
std::vector<DiscoveredObject> discoverLiveObjects();

// The bits of DBGVisibility for a view and for a layer.
unsigned visibilityOfView(UIView* view);
unsigned visibilityOfLayer(CALayer* layer);

// Images and encodings of the visual properties (nil when there is nothing to draw).
Ref<UIImage> snapshotOfLayer(CALayer* layer);
Ref<UIImage> snapshotOfView(UIView* view);
Ref<UIImage> snapshotOfViewDrawingHierarchy(UIView* view);
Ref<UIImage> contentsImageOfLayer(CALayer* layer);
Ref<NSDictionary> encodedPresentationOfLayer(CALayer* layer);

}  // namespace dbg::uikit
