// The class idiom of ARCHITECTURE.md, compiled and run: a platform-style class with named bodies
// and a method table, and a library category that adds a method and replaces one by a named body
// which calls the previous implementation.
#include <gtest/gtest.h>

#include "Support/KZT_Swizzle.h"
#include "objc/NSObject.h"

class IdiomCounter : public NSObject {
    OBJC_CLASS(IdiomCounter, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<long()> value{"value"};
        static inline const objc::Sel<void(long)> addValue{"addValue:"};
        static inline const objc::Sel<Ref<IdiomCounter>()> counter{"counter"};
    };
    static Ref<IdiomCounter> counter() { return objc::send(class_(), sel::counter); }
    long value() { return objc::send(this, sel::value); }
    void addValue(long n) { objc::send(this, sel::addValue, n); }

private:
    long value_ = 0;
};

struct IdiomCounter::Impl {
    static long value(IdiomCounter* self) { return self->value_; }
    static void addValue(IdiomCounter* self, long n) { self->value_ += n; }
    static Ref<IdiomCounter> counter(Class) { return IdiomCounter::new_(); }
};

OBJC_IMPLEMENTATION(IdiomCounter) {
    objc::methods(cls, {
        OBJC_METHOD(value),
        OBJC_METHOD(addValue),
        OBJC_CLASS_METHOD(counter),
    });
}

struct IdiomCounter_KZT {
    struct sel {
        static inline const objc::Sel<long()> kzt_doubledValue{"kzt_doubledValue"};
    };
    struct Impl;
};

struct IdiomCounter_KZT::Impl {
    static inline objc::Imp<void(long)> previousAddValue;
    static inline long libraryCalls = 0;
    static void addValue(IdiomCounter* self, long n) {
        previousAddValue(self, IdiomCounter::sel::addValue, n);  // the platform's body first
        ++libraryCalls;                                          // then the library's step
    }
    static long kzt_doubledValue(IdiomCounter* self) { return 2 * self->value(); }
};

OBJC_CATEGORY(IdiomCounter, KZT) {
    objc::methods(cls, {objc::method<&IdiomCounter_KZT::Impl::kzt_doubledValue>(IdiomCounter_KZT::sel::kzt_doubledValue)});
}
OBJC_CATEGORY_LOAD(IdiomCounter, KZT) {
    using Impl = IdiomCounter_KZT::Impl;
    Impl::previousAddValue = KZTReplaceMethod<&Impl::addValue>(cls, IdiomCounter::sel::addValue);
}

namespace {

TEST(ClassIdiom, TableBodiesCategoryAndReplacementWorkTogether) {
    Ref<IdiomCounter> counter = IdiomCounter::counter();
    ASSERT_TRUE(counter);
    long before = IdiomCounter_KZT::Impl::libraryCalls;
    counter->addValue(20);
    counter->addValue(1);
    EXPECT_EQ(counter->value(), 21);  // the platform's body ran through the replacement
    EXPECT_EQ(IdiomCounter_KZT::Impl::libraryCalls - before, 2);
    EXPECT_EQ(objc::send(counter, IdiomCounter_KZT::sel::kzt_doubledValue), 42);
}

}  // namespace
