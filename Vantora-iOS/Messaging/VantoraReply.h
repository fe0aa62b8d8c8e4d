// VantoraReply: how a runner command is answered. Two rules hold for every command, wherever its answer
// comes from (the messenger that hands it over, the command view that runs it from its queue, the
// completions of the capture and the uploader), and both are kept here and nowhere else:
//
//   one reply per command   VantoraReply::once(handler, command) passes the first reply on and drops a
//                           later one (with a log line). A handler that once made is given back as it
//                           is, so a command keeps its one reply however often it is wrapped: the
//                           messenger makes it when it hands the command over, the command view takes
//                           the one it is given (or makes one for a caller that gave a plain handler).
//   an exception becomes    VantoraReply::guard(command, handler, step) runs one step of the command; an
//   an error reply          exception it raises is logged and answered through the handler with
//                           {"error": {"message": "<command> failed: <reason>"}}.
//
// VantoraReply::error(message) is the error reply's body, {"error": {"message": <message>}} ("" for nil).
#pragma once

#include <functional>

#include "Foundation/NSDictionary.h"

// Takes one reply body (a JSON object, or nil), on any thread.
using VantoraReplyHandler = std::function<void(id reply)>;

struct OBJC_EXPORT VantoraReply {
    static VantoraReplyHandler once(VantoraReplyHandler handler, NSString* command);
    static void guard(NSString* command, const VantoraReplyHandler& reply, const std::function<void()>& step);
    static Ref<NSDictionary> error(const Ref<NSString>& message);
};
