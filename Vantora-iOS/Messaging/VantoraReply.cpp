/*
 * Lets the first reply of a runner command through and turns an exception into an error reply.
 * once wraps the handler in OneReply, whose copies share one State, so a reply from one copy
 * closes the others. guard replies through the handler it is given; with one from once, a command
 * that replied and then raised sends no second reply.
 */
#include "Messaging/VantoraReply.h"

#include <atomic>
#include <exception>
#include <memory>

#include "Foundation/NSLog.h"

namespace {

// The handler of one command, shared by every copy: the first reply passes.
struct OneReply {
    struct State {
        std::atomic<bool> answered{false};
        VantoraReplyHandler handler;
        Ref<NSString> command;
    };
    std::shared_ptr<State> state;

    void operator()(id reply) const {
        // exchange reads and sets the flag in one step, so of two threads replying together one
        // gets through.
        if (state->answered.exchange(true)) {
            NSLog("[Vantora] Reply to %@ already sent; later reply dropped", state->command);
            return;
        }
        if (state->handler) state->handler(reply);
    }
};

}  // namespace

VantoraReplyHandler VantoraReply::once(VantoraReplyHandler handler, NSString* command) {
    // Wrapping again would add a second flag.
    if (handler.target<OneReply>()) return handler;
    auto state = std::make_shared<OneReply::State>();
    state->handler = std::move(handler);
    state->command = command;
    return OneReply{std::move(state)};
}

void VantoraReply::guard(NSString* command, const VantoraReplyHandler& reply, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        // A command that raised must not stop the channel, and the runner waits for its answer.
        NSLog("[Vantora] Command %@ raised: %s", command, e.what());
        Ref<NSDictionary> body = error(NSString::stringWithFormat("%@ failed: %s", command, e.what()));
        if (reply) reply(body.get());
    }
}

Ref<NSDictionary> VantoraReply::error(const Ref<NSString>& message) {
    return NSDictionary::dictionaryWithPairs(
        {{"error"_ns, NSDictionary::dictionaryWithPairs({{"message"_ns, message ? message.get() : ""_ns}})}});
}
