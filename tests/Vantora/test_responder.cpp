// UIResponder's core: the chain link, the accessory view and first-responder status.
#include <gtest/gtest.h>

#include "UIKit/UIResponder.h"

// A responder that may become first responder, and can be told to refuse resigning.
class KZTRespField : public UIResponder {
    // The functions in Impl reach the runtime only through the method list further down, so an
    // override added there must be listed there as well.
    OBJC_CLASS(KZTRespField, UIResponder)
public:
    // Read at the moment of each resign request, so a test can flip it while the responder is
    // already first.
    bool refusesToResign = false;
    // Counts requests, not successes: a refused request is counted too.
    int resignRequests = 0;
};
struct KZTRespField::Impl {
    static bool canBecomeFirstResponder(KZTRespField*) { return YES; }
    static bool canResignFirstResponder(KZTRespField* self) {
        // Counted before the answer is worked out, so the count rises whichever way the answer
        // goes.
        ++self->resignRequests;
        return !self->refusesToResign;
    }
};

OBJC_IMPLEMENTATION(KZTRespField) {
    objc::methods(cls, {
        OBJC_METHOD(canBecomeFirstResponder),
        OBJC_METHOD(canResignFirstResponder),
    });
}

class UIResponderTest : public ::testing::Test {
protected:
    // First-responder status is reached through a static call and so can outlast one test. Any
    // refusal is lifted before resigning, because a refusing field would answer false and stay
    // first for the next test.
    void TearDown() override {
        if (auto r = UIResponder::currentFirstResponder()) {
            if (auto* f = objc::dyn<KZTRespField>(r.get())) f->refusesToResign = false;
            r->resignFirstResponder();
        }
    }
};

TEST_F(UIResponderTest, DefaultsAndAccessoryView) {
    auto r = UIResponder::new_();
    EXPECT_EQ(r->nextResponder(), nullptr);
    EXPECT_EQ(r->inputAccessoryView(), nullptr);
    EXPECT_FALSE(r->canBecomeFirstResponder());
    EXPECT_TRUE(r->canResignFirstResponder());
    auto accessory = UIResponder::new_();
    r->setInputAccessoryViewValue(accessory);
    EXPECT_EQ(r->inputAccessoryView(), accessory.get());
}

TEST_F(UIResponderTest, PlainResponderCannotBecomeFirst) {
    auto r = UIResponder::new_();
    EXPECT_FALSE(r->becomeFirstResponder());
    EXPECT_FALSE(r->isFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    EXPECT_TRUE(r->resignFirstResponder()) << "a responder that is not first resigns trivially";
}

TEST_F(UIResponderTest, BecomingFirstResignsThePreviousOne) {
    auto a = KZTRespField::new_(), b = KZTRespField::new_();
    ASSERT_TRUE(a->becomeFirstResponder());
    EXPECT_TRUE(a->isFirstResponder());
    EXPECT_TRUE(a->becomeFirstResponder()) << "already first";
    // Becoming first again succeeds without the responder being asked to resign in favour of
    // itself.
    EXPECT_EQ(a->resignRequests, 0);

    ASSERT_TRUE(b->becomeFirstResponder());
    // The request goes to the old first responder exactly once, as part of b's call.
    EXPECT_EQ(a->resignRequests, 1);
    EXPECT_FALSE(a->isFirstResponder());
    EXPECT_TRUE(b->isFirstResponder());

    EXPECT_TRUE(b->resignFirstResponder());
    EXPECT_FALSE(b->isFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
}

TEST_F(UIResponderTest, RefusalToResignKeepsTheFirstResponder) {
    auto a = KZTRespField::new_(), b = KZTRespField::new_();
    ASSERT_TRUE(a->becomeFirstResponder());
    a->refusesToResign = true;
    // b's attempt asks a, a refuses, and so b fails and the status stays where it was.
    EXPECT_FALSE(b->becomeFirstResponder());
    EXPECT_TRUE(a->isFirstResponder());
    EXPECT_FALSE(a->resignFirstResponder());
    EXPECT_TRUE(a->isFirstResponder());
}

TEST_F(UIResponderTest, FreedFirstResponderLeavesNone) {
    {
        // The inner scope holds the only named reference, so a goes away while it is still first,
        // without an explicit resign.
        auto a = KZTRespField::new_();
        ASSERT_TRUE(a->becomeFirstResponder());
    }
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    auto b = KZTRespField::new_();
    // A successor can take over afterwards, so the freed responder no longer stands in the way as
    // one that must resign.
    EXPECT_TRUE(b->becomeFirstResponder());
}
