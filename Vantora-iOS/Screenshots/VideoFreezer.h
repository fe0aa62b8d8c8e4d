// VideoFreezer: holds the videos under a view still for one capture.
//
//   VideoFreezer freezer;
//   co_await freezer.freezeVideos(window);   // every playing or waiting player paused at its start
//   ... draw ...
//   co_await freezer.resumeVideos();         // each back at its time, playing at its rate
//
// freezeVideos walks the view's layer tree in pre-order (a view's own layers, then its subviews; a
// sublayer that backs another view is reached through that view; each list of subviews or sublayers
// read when the walk gets to it, after the waits before it), waits at each player layer until
// it shows a settled player (paused or playing), all waits sharing one budget of `timeout` seconds,
// then takes every player that is not paused: it remembers the player's time and rate, pauses it if
// it plays, and seeks it to zero (each seek bounded by one second). resumeVideos seeks each
// remembered player back to its time (again bounded) and starts it at the remembered rate.
//
// A player met twice keeps the time of its first visit, and a second freeze adds to what an earlier
// one remembered instead of forgetting it, so that a resume restores every player a freeze stopped.
// Both operations always complete; a freezer is used by one caller at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "AVFoundation/AVPlayerLayer.h"
#include "Foundation/Task.h"
#include "UIKit/UIView.h"

struct OBJC_EXPORT VideoFreezer {
    struct Preserved {
        CMTime time = kCMTimeZero;
        float rate = 1;
    };
    // The players a freeze stopped, in the order it met them, with where each stood.
    std::vector<std::pair<Ref<AVPlayer>, Preserved>> preservedVideos;

    static constexpr double kDefaultTimeout = 5;

    objc::Task<void> freezeVideos(Ref<UIView> in, double timeout = kDefaultTimeout);
    objc::Task<void> resumeVideos();
};

// Waits until the layer shows a player whose time-control status is paused or playing, at most
// `timeoutNanoseconds`; answers the nanoseconds it waited.
OBJC_EXPORT objc::Task<uint64_t> KZTWaitForPlayer(Ref<AVPlayerLayer> layer, uint64_t timeoutNanoseconds);
// The player layers under the view whose player's item is still loading, in layer-tree order.
OBJC_EXPORT std::vector<Ref<AVPlayerLayer>> KZTPlayerLayersLoading(UIView* in);
// Waits until no player layer under the view shows an item that is still loading (each ready to
// show its first frame, or failed), at most `timeoutSeconds`; the layers are those loading when
// the wait starts. Answers whether they all finished loading within the bound.
OBJC_EXPORT objc::Task<bool> KZTWaitForPlayersToLoad(Ref<UIView> in, double timeoutSeconds);
// Runs `then` on the main queue once the players under the view have loaded (KZTWaitForPlayersToLoad
// with the freezer's own bound); at once, in the caller, when none is loading.
OBJC_EXPORT void KZTAfterPlayersLoaded(Ref<UIView> in, std::function<void()> then);
// Seeks the player to `to`; YES when the seek finished within `timeoutSeconds`.
OBJC_EXPORT objc::Task<bool> KZTRewind(Ref<AVPlayer> player, CMTime to, double timeoutSeconds = 1);

// Runs `body` between a freeze and a resume of the videos under `root`; the videos are resumed also
// when the body fails, whose exception then goes on to the caller.
template <class T>
objc::Task<T> KZTWithVideosFrozen(Ref<UIView> root, std::function<objc::Task<T>()> body);
