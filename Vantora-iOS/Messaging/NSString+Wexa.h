// NSString(Wexa): the key of a message channel, the part of a channel address that names it within
// the message service ("<session>/<channel>").
#pragma once

#include "Foundation/NSString.h"

struct NSString_Wexa {
    struct sel {
        // The string split into path components at "/": with fewer than three components the key is
        // the string itself, otherwise the second-to-last and the last component joined by "/".
        static inline const objc::Sel<Ref<NSString>()> channelKey{"channelKey"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

// The channelKey message sent to a string (nil for nil).
inline Ref<NSString> VantoraChannelKey(const Ref<NSString>& channel) { return objc::send(channel,
                                       NSString_Wexa::sel::channelKey); }
