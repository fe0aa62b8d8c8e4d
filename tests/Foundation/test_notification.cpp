// The notification centre: block and target observers, filters, removal, re-entrancy, queues.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/NSNotification.h"
#include "Foundation/NSOperationQueue.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/dispatch.h"
#include "support/ScopedReplacement.h"

namespace {

class NoteTarget : public NSObject {
    OBJC_CLASS(NoteTarget, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void(NSNotification*)> handle{"handleNote:"};
    };
    static inline int received = 0;  // counted across instances, so a freed target can be checked
    Ref<NSNotification> last;
};

// A centre whose class answers the block registration itself: counts, then registers as the centre does.
class CountingCenter : public NSNotificationCenter {
    OBJC_CLASS(CountingCenter, NSNotificationCenter)
public:
    int registrations = 0;
};

// A fresh centre per test, so that tests do not see each other's observers.
class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        center_ = NSNotificationCenter::new_();
        NoteTarget::received = 0;
    }
    void TearDown() override { objc::runloop::drain(); }
    Ref<NSNotificationCenter> center_;
};

}  // namespace

OBJC_IMPLEMENTATION(NoteTarget) {
    objc::addMethod(cls, sel::handle, [](NoteTarget* self, NSNotification* n) {
        ++received;
        self->last = n;
    });
}

OBJC_IMPLEMENTATION(CountingCenter) {
    objc::addMethod(cls, sel::addObserverForName,
                    [](CountingCenter* self, NSString* name, id object, NSOperationQueue* queue, NSNotificationBlock block) {
                        ++self->registrations;
                        return objc::sendSuper(self, CountingCenter::class_(), NSNotificationCenter::sel::addObserverForName,
                                               name, object, queue, std::move(block));
                    });
}

// The registration is called without a send only while the centre's own method is what the send would
// reach: a replacement of the method, and a subclass's own method, still get every registration.
TEST_F(NotificationTest, ARegistrationReachesAReplacedOrOverriddenMethod) {
    int blockRuns = 0;
    auto block = [&](NSNotification*) { ++blockRuns; };
    {
        int replaced = 0;
        test_support::Replacement<Ref<NSObject>(NSString*, id, NSOperationQueue*, NSNotificationBlock)> replacement(
            NSNotificationCenter::class_(), NSNotificationCenter::sel::addObserverForName,
            [&](NSNotificationCenter* self, NSString* name, id object, NSOperationQueue* queue, NSNotificationBlock b) {
                ++replaced;
                return replacement.prev()(self, NSNotificationCenter::sel::addObserverForName, name, object, queue, std::move(b));
            });
        EXPECT_TRUE(center_->addObserverForName("Replaced"_ns, nullptr, nullptr, block));
        EXPECT_EQ(replaced, 1);
        center_->postNotificationName("Replaced"_ns, nullptr);
        EXPECT_EQ(blockRuns, 1);
    }
    // The method put back: registered directly again, and the token removes it as before.
    Ref<NSObject> token = center_->addObserverForName("Replaced"_ns, nullptr, nullptr, block);
    EXPECT_EQ(center_->observerCount(), 2u);
    center_->removeObserver(token);
    center_->postNotificationName("Replaced"_ns, nullptr);
    EXPECT_EQ(blockRuns, 2);

    Ref<CountingCenter> counting = CountingCenter::new_();
    Ref<NSObject> counted = counting->addObserverForName("Counted"_ns, nullptr, nullptr, block);
    EXPECT_EQ(counting->registrations, 1);
    EXPECT_EQ(counting->observerCount(), 1u);
    counting->postNotificationName("Counted"_ns, nullptr);
    EXPECT_EQ(blockRuns, 3);
}

TEST_F(NotificationTest, BlockRunsSynchronouslyOnThePostingThread) {
    std::atomic<int> calls{0};
    std::atomic<bool> onPoster{false};
    std::thread::id poster;
    center_->addObserverForName("Ping"_ns, nullptr, nullptr, [&](NSNotification* n) {
        ++calls;
        onPoster = std::this_thread::get_id() == poster && n->name()->isEqualToString("Ping"_ns);
    });
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center_->postNotificationName("Ping"_ns, nullptr);
        EXPECT_EQ(calls.load(), 1);  // already ran, inside the post
    });
    t.join();
    EXPECT_TRUE(onPoster);
    center_->postNotificationName("Other"_ns, nullptr);
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(NotificationTest, NameMatchesByTextNotIdentity) {
    int calls = 0;
    Ref name = NSStr("Built" "Name");
    center_->addObserverForName(name, nullptr, nullptr, [&](NSNotification*) { ++calls; });
    Ref name2 = NSString::stringWithFormat("%s%s", "Built", "Name");
    center_->postNotificationName(name2, nullptr);
    EXPECT_EQ(calls, 1);
}

// Registrations and posts name their notification by literals or by strings made at run time,
// under more names than the centre remembers by address, and in both orders: a post reaches the
// observers of its text alone. A made string freed after its registration, whose address a later
// string of another text may take, leaves no trace either.
TEST_F(NotificationTest, NamesMatchByTextWhicheverStringCarriesThem) {
    NSString* const literals[] = {"Name0"_ns, "Name1"_ns, "Name2"_ns, "Name3"_ns, "Name4"_ns,  "Name5"_ns,
                                  "Name6"_ns, "Name7"_ns, "Name8"_ns, "Name9"_ns, "Name10"_ns, "Name11"_ns};
    constexpr int kNames = 12;
    auto carrier = [&](int i, bool literal) -> Ref<NSString> {
        return literal ? Ref<NSString>(literals[i]) : NSString::stringWithFormat("Name%d", i);
    };
    std::vector<int> calls(kNames);
    for (int i = 0; i < kNames; ++i) {
        Ref<NSString> name = carrier(i, i % 2 == 0);
        center_->addObserverForName(name, nullptr, nullptr, [&calls, i](NSNotification*) { ++calls[i]; });
    }
    int freedCalls = 0;
    {
        Ref<NSString> made = NSString::stringWithFormat("Freed%d", 0);
        center_->addObserverForName(made, nullptr, nullptr, [&freedCalls](NSNotification*) { ++freedCalls; });
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kNames; ++i) {
            Ref<NSString> name = carrier(i, (i / 2 + round) % 2 == 0);
            center_->postNotificationName(name, nullptr);
            for (int k = 0; k < kNames; ++k)
                ASSERT_EQ(calls[k], k <= i ? round + 1 : round) << "round " << round << " post " << i;
            Ref<NSString> other = NSString::stringWithFormat("Other%d", i);
            center_->postNotificationName(other, nullptr);
        }
    }
    EXPECT_EQ(freedCalls, 0);
    Ref<NSString> freedText = NSString::stringWithFormat("Freed%d", 0);
    center_->postNotificationName(freedText, nullptr);
    EXPECT_EQ(freedCalls, 1);
}

TEST_F(NotificationTest, ObjectFilter) {
    auto a = NSObject::new_(), b = NSObject::new_();
    struct Case {
        const char* what;
        id observed;
        id posted;
        bool delivered;
    } cases[] = {
        {"any sender, posted by a", nullptr, a, true},
        {"any sender, posted without object", nullptr, nullptr, true},
        {"sender a, posted by a", a, a, true},
        {"sender a, posted by b", a, b, false},
        {"sender a, posted without object", a, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto center = NSNotificationCenter::new_();
        int calls = 0;
        id seen = nullptr;
        center->addObserverForName("N"_ns, c.observed, nullptr, [&](NSNotification* n) {
            ++calls;
            seen = n->object();
        });
        center->postNotificationName("N"_ns, c.posted);
        EXPECT_EQ(calls, c.delivered ? 1 : 0);
        if (c.delivered) {
            EXPECT_EQ(seen, c.posted);
        }
    }
}

TEST_F(NotificationTest, FreedFilterObjectDoesNotMatchANewcomerAtItsAddress) {
    int calls = 0;
    {
        auto gone = NSObject::new_();
        center_->addObserverForName("N"_ns, gone, nullptr, [&](NSNotification*) { ++calls; });
    }
    // A new object, often made at the freed one's address, is not the observed sender.
    auto newcomer = NSObject::new_();
    center_->postNotificationName("N"_ns, newcomer);
    EXPECT_EQ(calls, 0);
}

TEST_F(NotificationTest, NilNameObservesEveryNameInRegistrationOrder) {
    std::vector<std::string> order;
    center_->addObserverForName("A"_ns, nullptr, nullptr, [&](NSNotification*) { order.push_back("named 1"); });
    center_->addObserverForName(nullptr, nullptr, nullptr,
                                [&](NSNotification* n) { order.push_back("any:" + n->name()->utf8()); });
    center_->addObserverForName("A"_ns, nullptr, nullptr, [&](NSNotification*) { order.push_back("named 2"); });
    center_->postNotificationName("A"_ns, nullptr);
    center_->postNotificationName("B"_ns, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"named 1", "any:A", "named 2", "any:B"}));
}

TEST_F(NotificationTest, UserInfoAndPostedNotificationObjectReachTheObserver) {
    Ref<NSNotification> seen;
    center_->addObserverForName("Info"_ns, nullptr, nullptr, [&](NSNotification* n) { seen = n; });
    auto info = NSDictionary::dictionaryWithPairs({{"k"_ns, "v"_ns}});
    auto note = NSNotification::notificationWithName("Info"_ns, nullptr, info);
    center_->postNotification(note);
    EXPECT_EQ(seen.get(), note.get());
    EXPECT_EQ(seen->userInfo(), info.get());
}

TEST_F(NotificationTest, RemovalByTokenTargetAndFilter) {
    int blockCalls = 0;
    Ref<NSObject> token = center_->addObserverForName("N"_ns, nullptr, nullptr, [&](NSNotification*) { ++blockCalls; });
    auto target = NoteTarget::new_();
    center_->addObserver(target, NoteTarget::sel::handle, "N"_ns, nullptr);
    center_->addObserver(target, NoteTarget::sel::handle, "M"_ns, nullptr);
    EXPECT_EQ(center_->observerCount(), 3u);

    center_->postNotificationName("N"_ns, nullptr);
    EXPECT_EQ(blockCalls, 1);
    EXPECT_EQ(NoteTarget::received, 1);

    center_->removeObserver(token);
    center_->removeObserver(target, "N"_ns, nullptr);  // only the "N" registration
    center_->postNotificationName("N"_ns, nullptr);
    center_->postNotificationName("M"_ns, nullptr);
    EXPECT_EQ(blockCalls, 1);
    EXPECT_EQ(NoteTarget::received, 2);

    center_->removeObserver(target);
    center_->postNotificationName("M"_ns, nullptr);
    EXPECT_EQ(NoteTarget::received, 2);
    EXPECT_EQ(center_->observerCount(), 0u);
}

// Many tokens removed, in several runs, past the point where the lists are compacted: every
// observer left runs once per post, in registration order, and the count follows.
TEST_F(NotificationTest, RemovingManyTokensKeepsTheOthersInOrder) {
    constexpr int kObservers = 300;
    std::vector<int> calls;
    std::vector<Ref<NSObject>> tokens;
    for (int i = 0; i < kObservers; ++i)
        tokens.push_back(center_->addObserverForName(i % 3 ? "N"_ns : nullptr, nullptr, nullptr,
                                                     [&calls, i](NSNotification*) { calls.push_back(i); }));
    std::vector<int> expected;
    auto removeWhere = [&](auto gone) {
        for (int i = 0; i < kObservers; ++i)
            if (gone(i) && tokens[i]) {
                center_->removeObserver(tokens[i]);
                tokens[i] = nullptr;
            }
        expected.clear();
        for (int i = 0; i < kObservers; ++i)
            if (tokens[i]) expected.push_back(i);
        calls.clear();
        center_->postNotificationName("N"_ns, nullptr);
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(center_->observerCount(), expected.size());
    };
    removeWhere([](int i) { return i % 2 == 1; });   // every other one
    removeWhere([](int i) { return i < 200; });      // a run from the first
    removeWhere([](int i) { return i >= 290; });     // a run from the last
    // Registered after the lists were compacted, then removed: found where it was put.
    Ref<NSObject> late = center_->addObserverForName("N"_ns, nullptr, nullptr, [&](NSNotification*) { calls.push_back(-1); });
    center_->removeObserver(late);
    center_->removeObserver(late);  // a second removal changes nothing
    removeWhere([](int) { return false; });
    removeWhere([](int) { return true; });
    EXPECT_EQ(center_->observerCount(), 0u);
}

// A token is removed only by the centre that holds it.
TEST_F(NotificationTest, ATokenOfAnotherCentreIsNotRemoved) {
    int calls = 0;
    Ref<NSNotificationCenter> other = NSNotificationCenter::new_();
    Ref<NSObject> token = other->addObserverForName("N"_ns, nullptr, nullptr, [&](NSNotification*) { ++calls; });
    center_->addObserverForName("N"_ns, nullptr, nullptr, [](NSNotification*) {});
    center_->removeObserver(token);
    EXPECT_EQ(center_->observerCount(), 1u);
    other->postNotificationName("N"_ns, nullptr);
    EXPECT_EQ(calls, 1);
    other->removeObserver(token);
    other->postNotificationName("N"_ns, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other->observerCount(), 0u);
}

TEST_F(NotificationTest, ObserverMayRemoveAddAndPostDuringAPost) {
    std::vector<std::string> order;
    Ref<NSObject> self, later;
    self = center_->addObserverForName("N"_ns, nullptr, nullptr, [&](NSNotification*) {
        order.push_back("self-removing");
        center_->removeObserver(self);
        center_->removeObserver(later);  // registered after us: must not run in this post
        center_->addObserverForName("N"_ns, nullptr, nullptr, [&](NSNotification*) { order.push_back("added"); });
        center_->postNotificationName("Nested"_ns, nullptr);
    });
    center_->addObserverForName("Nested"_ns, nullptr, nullptr, [&](NSNotification*) { order.push_back("nested"); });
    later = center_->addObserverForName("N"_ns, nullptr, nullptr, [&](NSNotification*) { order.push_back("later"); });
    center_->postNotificationName("N"_ns, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"self-removing", "nested"}));
    order.clear();
    center_->postNotificationName("N"_ns, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"added"}));
}

TEST_F(NotificationTest, FreedObserversAreHarmless) {
    int blockCalls = 0;
    {
        auto target = NoteTarget::new_();
        center_->addObserver(target, NoteTarget::sel::handle, "N"_ns, nullptr);
        Weak<NoteTarget> weak(target);
        center_->addObserverForName("N"_ns, nullptr, nullptr, [weak, &blockCalls](NSNotification* n) {
            if (auto t = weak.lock()) ++blockCalls;
        });
        center_->postNotificationName("N"_ns, nullptr);
        EXPECT_EQ(NoteTarget::received, 1);
        EXPECT_EQ(blockCalls, 1);
    }
    // The registrations stay (as the platform keeps them) but reach nothing.
    center_->postNotificationName("N"_ns, nullptr);
    EXPECT_EQ(NoteTarget::received, 1);
    EXPECT_EQ(blockCalls, 1);
}

TEST_F(NotificationTest, ObserverDoesNotKeepItsTargetAlive) {
    Weak<NoteTarget> weak;
    {
        auto target = NoteTarget::new_();
        weak = target.get();
        center_->addObserver(target, NoteTarget::sel::handle, "N"_ns, target);
    }
    EXPECT_TRUE(weak.expired());
}

TEST_F(NotificationTest, QueueObserversRunOnTheirQueue) {
    bool mainRan = false;
    center_->addObserverForName("N"_ns, nullptr, NSOperationQueue::mainQueue(),
                                [&](NSNotification*) { mainRan = NSThread::isMainThread(); });
    auto serial = NSOperationQueue::new_();
    serial->setMaxConcurrentOperationCount(1);
    std::atomic<bool> serialRan{false}, serialOffMain{false};
    Ref<NSNotification> seen;
    center_->addObserverForName("N"_ns, nullptr, serial, [&](NSNotification* n) {
        seen = n;
        serialOffMain = !NSThread::isMainThread();
        serialRan = true;
    });
    auto sender = NSObject::new_();
    center_->postNotificationName("N"_ns, sender);
    EXPECT_FALSE(mainRan);  // queued, not run inside the post
    serial->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(serialRan);
    EXPECT_TRUE(serialOffMain);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->object(), sender.get());
    objc::runloop::drain();
    EXPECT_TRUE(mainRan);
}

TEST_F(NotificationTest, ConcurrentPostsAndRegistrations) {
    std::atomic<long> calls{0};
    for (int i = 0; i < 100; ++i)
        center_->addObserverForName("N"_ns, nullptr, nullptr, [&](NSNotification*) { ++calls; });
    std::vector<std::thread> threads;
    std::vector<Ref<NSObject>> tokens[4];
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                center_->postNotificationName("N"_ns, nullptr);
                tokens[t].push_back(center_->addObserverForName("Other"_ns, nullptr, nullptr, [](NSNotification*) {}));
                if (i % 2) center_->removeObserver(tokens[t][i / 2]);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(calls.load(), 4 * 200 * 100);
    EXPECT_EQ(center_->observerCount(), 100u + 4 * 100);
}

// The retirement of a freed object's tokens ("_retireObserver:", what the capture library's dealloc
// sends): a retired token is not called from the return on and counts no more; its entry, the token
// and what its block holds go at a later registration or post, once such entries outnumber the
// registrations. Tokens retired among others, in runs and past that point: the others run once
// per post in registration order, and nothing retired is kept.
const objc::Sel<void(id)> kRetireObserver{"_retireObserver:"};

TEST_F(NotificationTest, RetiredTokensStopAtOnceAndGoAtTheSweep) {
    constexpr int kObservers = 400;
    std::vector<int> calls;
    std::vector<Ref<NSObject>> tokens;
    std::vector<Weak<NoteTarget>> held;  // what each block holds, the block's only reference to it
    for (int i = 0; i < kObservers; ++i) {
        auto thing = NoteTarget::new_();
        held.push_back(thing.get());
        tokens.push_back(center_->addObserverForName(
            i % 3 ? "N"_ns : nullptr, nullptr, nullptr, [&calls, i, thing](NSNotification*) { calls.push_back(i); }));
    }
    auto retireWhere = [&](auto gone) {
        for (int i = 0; i < kObservers; ++i)
            if (gone(i) && tokens[i]) {
                objc::send(center_.get(), kRetireObserver, tokens[i].get());
                tokens[i] = nullptr;
            }
        std::vector<int> expected;
        for (int i = 0; i < kObservers; ++i)
            if (tokens[i]) expected.push_back(i);
        EXPECT_EQ(center_->observerCount(), expected.size());
        calls.clear();
        center_->postNotificationName("N"_ns, nullptr);
        EXPECT_EQ(calls, expected);
    };
    retireWhere([](int i) { return i % 2 == 1; });  // every other one
    retireWhere([](int i) { return i < 200; });     // a run from the first: past the sweep
    for (int i = 0; i < kObservers; ++i) EXPECT_EQ(held[i].expired(), i < 200 || i % 2 == 1) << i;
    retireWhere([](int) { return true; });  // the rest
    for (int i = 0; i < kObservers; ++i) EXPECT_TRUE(held[i].expired()) << i;
    EXPECT_EQ(center_->observerCount(), 0u);
}

// A token is taken out once, whichever of a removal and a retirement comes first; a retirement
// leaves alone what is not a token of this centre's that is still registered.
TEST_F(NotificationTest, RetirementCountsATokenOnceAndLeavesOthersAlone) {
    Ref<NSNotificationCenter> other = NSNotificationCenter::new_();
    int calls = 0;
    auto counting = [&](NSNotification*) { ++calls; };
    Ref<NSObject> removedFirst = center_->addObserverForName("N"_ns, nullptr, nullptr, counting);
    Ref<NSObject> retiredFirst = center_->addObserverForName("N"_ns, nullptr, nullptr, counting);
    Ref<NSObject> otherCentres = other->addObserverForName("N"_ns, nullptr, nullptr, counting);
    auto target = NoteTarget::new_();
    center_->addObserver(target, NoteTarget::sel::handle, "N"_ns, nullptr);
    EXPECT_EQ(center_->observerCount(), 3u);

    center_->removeObserver(removedFirst);
    objc::send(center_.get(), kRetireObserver, removedFirst.get());
    objc::send(center_.get(), kRetireObserver, retiredFirst.get());
    objc::send(center_.get(), kRetireObserver, retiredFirst.get());
    center_->removeObserver(retiredFirst);
    objc::send(center_.get(), kRetireObserver, otherCentres.get());
    objc::send(center_.get(), kRetireObserver, target.get());
    objc::send(center_.get(), kRetireObserver, static_cast<id>(nullptr));
    EXPECT_EQ(center_->observerCount(), 1u);
    EXPECT_EQ(other->observerCount(), 1u);

    center_->postNotificationName("N"_ns, nullptr);
    other->postNotificationName("N"_ns, nullptr);
    EXPECT_EQ(calls, 1);  // the other centre's
    EXPECT_EQ(NoteTarget::received, 1);
}

// Retirements on several threads (each followed, for half the tokens, by a removal that must change
// nothing) while another thread posts and registers: each token counted out once, and none called
// by a post that begins after every retirement has returned.
TEST_F(NotificationTest, ConcurrentRetirementsPostsAndRegistrations) {
    constexpr int kThreads = 4, kPerThread = 300;
    std::vector<Ref<NSObject>> tokens[kThreads];
    std::atomic<int> calls{0};
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i)
            tokens[t].push_back(center_->addObserverForName("N"_ns, nullptr, nullptr, [&calls](NSNotification*) { ++calls; }));
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                objc::send(center_.get(), kRetireObserver, tokens[t][i].get());
                if (i % 2) center_->removeObserver(tokens[t][i]);
            }
            --running;
        });
    std::vector<Ref<NSObject>> added;
    while (running.load() > 0) {
        center_->postNotificationName("N"_ns, nullptr);
        added.push_back(center_->addObserverForName("Other"_ns, nullptr, nullptr, [](NSNotification*) {}));
    }
    for (auto& th : threads) th.join();
    calls = 0;
    center_->postNotificationName("N"_ns, nullptr);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(center_->observerCount(), added.size());
}

// Tokens made on a thread that has ended, removed and freed on another, and then on the thread that
// made them: none is called after its removal, each token and what its block held is freed (none
// kept), and tokens made afterwards on any thread are called as usual.
TEST_F(NotificationTest, TokensFreedOnAnotherThreadThanTheirMaker) {
    constexpr int kTokens = 300;
    std::atomic<int> calls{0};
    std::vector<Ref<NSObject>> tokens;
    std::vector<Weak<NSObject>> tokensHeld;
    std::vector<Weak<NoteTarget>> blocksHeld;
    auto make = [&] {
        for (int i = 0; i < kTokens; ++i) {
            auto thing = NoteTarget::new_();
            blocksHeld.push_back(thing.get());
            tokens.push_back(center_->addObserverForName("N"_ns, nullptr, nullptr, [&calls, thing](NSNotification*) { ++calls; }));
            tokensHeld.push_back(tokens.back().get());
        }
    };
    auto removeAndFree = [&] {
        for (Ref<NSObject>& token : tokens) center_->removeObserver(token);
        tokens.clear();
    };
    std::thread maker(make);
    maker.join();
    std::thread freer(removeAndFree);
    freer.join();
    make();  // made here, freed on another thread
    std::thread(removeAndFree).join();
    std::thread(make).join();  // made on another thread, freed here
    removeAndFree();
    center_->postNotificationName("N"_ns, nullptr);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(center_->observerCount(), 0u);
    for (size_t i = 0; i < tokensHeld.size(); ++i) {
        EXPECT_TRUE(tokensHeld[i].expired()) << i;
        EXPECT_TRUE(blocksHeld[i].expired()) << i;
    }
    std::thread([&] { make(); }).join();
    center_->postNotificationName("N"_ns, nullptr);
    EXPECT_EQ(calls.load(), kTokens);
}

TEST_F(NotificationTest, DefaultCenterIsShared) {
    EXPECT_EQ(NSNotificationCenter::defaultCenter(), NSNotificationCenter::defaultCenter());
    int calls = 0;
    Ref<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(
        "conc.DefaultCenterIsShared"_ns, nullptr, nullptr, [&](NSNotification*) { ++calls; });
    NSNotificationCenter::defaultCenter()->postNotificationName("conc.DefaultCenterIsShared"_ns, nullptr);
    NSNotificationCenter::defaultCenter()->removeObserver(token);
    NSNotificationCenter::defaultCenter()->postNotificationName("conc.DefaultCenterIsShared"_ns, nullptr);
    EXPECT_EQ(calls, 1);
}

// The observer's block: small callables are kept in place and large ones on the heap, and either
// way each copy runs on its own state, a moved-from block is empty, and every callable made is
// destroyed exactly once.
namespace {

struct Counted {
    static inline int made = 0, destroyed = 0;
    int* calls;
    Counted(int* c) : calls(c) { ++made; }
    Counted(const Counted& o) : calls(o.calls) { ++made; }
    Counted(Counted&& o) noexcept : calls(o.calls) { ++made; }
    ~Counted() { ++destroyed; }
    void operator()(NSNotification*) const { ++*calls; }
};
struct LargeCounted : Counted {
    char padding[64] = {};
    using Counted::Counted;
};

template <class F>
void checkBlockCopiesAndMoves() {
    Counted::made = Counted::destroyed = 0;
    int calls = 0;
    {
        NSNotificationBlock a = F(&calls);
        NSNotificationBlock b = a;             // a copy
        NSNotificationBlock c = std::move(a);  // a move empties its source
        EXPECT_FALSE(a);
        EXPECT_THROW(a(nullptr), std::bad_function_call);
        b(nullptr);
        c(nullptr);
        a = c;  // copy-assigned into an empty block
        a(nullptr);
        c = nullptr;
        EXPECT_FALSE(c);
        b = std::move(a);  // move-assigned over a full one
        b(nullptr);
        EXPECT_EQ(calls, 4);
    }
    EXPECT_GT(Counted::made, 0);
    EXPECT_EQ(Counted::made, Counted::destroyed);
}

}  // namespace

TEST(NotificationBlock, CopiesMovesAndDestroysItsCallableInPlaceOrOnTheHeap) {
    static_assert(NSNotificationBlock::keepsInPlace<Counted>);
    static_assert(!NSNotificationBlock::keepsInPlace<LargeCounted>);
    struct WithWeak {
        Weak<objc_object> object;
        void (*function)(id);
        const void* context;
        void operator()(NSNotification*) const {}
    };
    static_assert(NSNotificationBlock::keepsInPlace<WithWeak>, "a weak reference and two words fit in place");
    checkBlockCopiesAndMoves<Counted>();
    checkBlockCopiesAndMoves<LargeCounted>();

    void (*none)(NSNotification*) = nullptr;
    EXPECT_FALSE(NSNotificationBlock(none));
    EXPECT_FALSE(NSNotificationBlock(std::function<void(NSNotification*)>()));
    EXPECT_FALSE(NSNotificationBlock());
}

// A block that holds the last reference to an object: the object goes when the observer does.
TEST_F(NotificationTest, WhatTheBlockHoldsGoesWithTheObserver) {
    Weak<NoteTarget> held;
    Ref<NSObject> token;
    {
        auto target = NoteTarget::new_();
        held = target.get();
        token = center_->addObserverForName("cap"_ns, nullptr, nullptr, [target](NSNotification* n) { target->last = n; });
    }
    center_->postNotificationName("cap"_ns, nullptr);
    ASSERT_TRUE(held.lock());
    EXPECT_TRUE(held.lock()->last);
    center_->removeObserver(token);
    token = nullptr;
    EXPECT_FALSE(held.lock());
}

// A registration without a block observes nothing: posts go on to the other observers.
TEST_F(NotificationTest, AnObserverWithoutABlockIsPassedOver) {
    int calls = 0;
    Ref<NSObject> empty = center_->addObserverForName("empty"_ns, nullptr, nullptr, nullptr);
    Ref<NSObject> queued =
        center_->addObserverForName("empty"_ns, nullptr, NSOperationQueue::mainQueue(), NSNotificationBlock());
    Ref<NSObject> counting = center_->addObserverForName("empty"_ns, nullptr, nullptr, [&](NSNotification*) { ++calls; });
    EXPECT_NO_THROW(center_->postNotificationName("empty"_ns, nullptr));
    EXPECT_NO_THROW(objc::runloop::drain());
    EXPECT_EQ(calls, 1);
}
