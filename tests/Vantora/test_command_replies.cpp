// The two rules every runner command's answer keeps, held by VantoraReply alone: one reply per
// command, however many ways try to answer it and from however many threads; and an exception in a
// command's step becomes an error reply naming the command.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSJSONSerialization.h"
#include "Messaging/VantoraReply.h"
#include "support/TestNames.h"

namespace {

// The replies a handler got, as JSON text ("<nil>" for none), from any thread.
struct Heard {
    std::mutex m;
    std::vector<std::string> replies;
    VantoraReplyHandler handler() {
        return [this](id reply) {
            Ref<NSData> json = reply ? NSJSONSerialization::dataWithJSONObject(Ref<objc_object>(reply), 0) : nullptr;
            std::lock_guard lock(m);
            replies.push_back(json ? std::string(json->view()) : "<nil>");
        };
    }
};

// Answers {"result": word}.
void say(const VantoraReplyHandler& reply, const char* word) {
    Ref<NSDictionary> body = NSDictionary::dictionaryWithPairs({{"result"_ns, NSStr(word)}});
    reply(body.get());
}

struct ReplyCase {
    const char* what;
    // Answers the command through the handler VantoraReply made of the test's.
    std::function<void(const VantoraReplyHandler&)> answer;
    std::vector<std::string> replies;
};

const ReplyCase kReplyCases[] = {
    {"one reply", [](const VantoraReplyHandler& reply) { say(reply, "first"); }, {R"({"result":"first"})"}},
    {"a second reply is dropped",
     [](const VantoraReplyHandler& reply) {
         say(reply, "first");
         say(reply, "second");
     },
     {R"({"result":"first"})"}},
    {"a handler made again of the one made stays one",
     [](const VantoraReplyHandler& reply) {
         VantoraReplyHandler again = VantoraReply::once(reply, "GO"_ns);
         say(again, "first");
         say(reply, "second");
     },
     {R"({"result":"first"})"}},
    {"a nil reply counts as the reply",
     [](const VantoraReplyHandler& reply) {
         reply(nullptr);
         say(reply, "second");
     },
     {"<nil>"}},
    {"replies from eight threads at once",
     [](const VantoraReplyHandler& reply) {
         std::vector<std::thread> threads;
         for (int i = 0; i < 8; ++i) threads.emplace_back([reply] { say(reply, "racing"); });
         for (auto& t : threads) t.join();
     },
     {R"({"result":"racing"})"}},
    {"a step that raises is answered with an error naming the command",
     [](const VantoraReplyHandler& reply) {
         VantoraReply::guard("GO"_ns, reply, [] { objc::raise("NSInvalidArgumentException", "no such view"); });
     },
     {R"({"error":{"message":"GO failed: no such view"}})"}},
    {"a step that answers and then raises keeps its answer",
     [](const VantoraReplyHandler& reply) {
         VantoraReply::guard("GO"_ns, reply, [&] {
             say(reply, "done");
             objc::raise("NSInternalInconsistencyException", "too late");
         });
     },
     {R"({"result":"done"})"}},
    {"a step that returns answers nothing of itself",
     [](const VantoraReplyHandler& reply) { VantoraReply::guard("GO"_ns, reply, [] {}); },
     {}},
};

class CommandReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(CommandReplies, AreOneForEachCommand) {
    const ReplyCase& c = GetParam();
    Heard heard;
    VantoraReplyHandler reply = VantoraReply::once(heard.handler(), "GO"_ns);
    c.answer(reply);
    EXPECT_EQ(heard.replies, c.replies);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandReplies, ::testing::ValuesIn(kReplyCases), test_support::NameFromWhat());

}  // namespace
