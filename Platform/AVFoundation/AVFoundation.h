// The media framework: players of video clips decoded with libavformat and libavcodec, and the
// layer that shows them.
#pragma once

#include "AVFoundation/AVKeyValueObservation.h"
#include "AVFoundation/AVPlayer.h"
#include "AVFoundation/AVPlayerItem.h"
#include "AVFoundation/AVPlayerLayer.h"
