// What the framework's files share: the key of the item's player-only members and the player's
// door for its layers.
#pragma once

#include "AVFoundation/AVPlayer.h"
#include "AVFoundation/AVPlayerItem.h"

struct AVPlayerItem::Key {};

namespace avf {
// A layer showing the player: told when the frame shown may have jumped (seek, new item, item loaded).
void addDisplayTarget(AVPlayer* player, CALayer* layer);
void removeDisplayTarget(AVPlayer* player, CALayer* layer);
}  // namespace avf
