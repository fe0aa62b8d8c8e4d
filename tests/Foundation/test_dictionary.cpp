// NSDictionary's entries: found by an equal key, kept in insertion order, replaced in place, removed
// and added again, at sizes searched linearly and sizes that keep an index, and with keys whose
// hashes collide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSString.h"
#include "Foundation/NSValue.h"
#include "support/TestNames.h"

// A key that answers one hash for every value, so that every entry of a dictionary collides.
class CollidingKey : public NSObject {
    OBJC_CLASS(CollidingKey, NSObject)
public:
    static Ref<CollidingKey> withValue(long v) {
        Ref<CollidingKey> key = CollidingKey::new_();
        key->value_ = v;
        return key;
    }

private:
    long value_ = 0;
};

struct CollidingKey::Impl {
    static unsigned long hash(CollidingKey*) { return 7; }
    static bool isEqual(CollidingKey* self, id other) {
        auto* o = objc::dyn<CollidingKey>(other);
        return o && o->value_ == self->value_;
    }
};

OBJC_IMPLEMENTATION(CollidingKey) {
    objc::methods(cls, {
        OBJC_METHOD(hash),
        OBJC_METHOD(isEqual),
    });
}

namespace {

struct SizeCase {
    const char* what;
    long count;
    bool colliding;
};

const SizeCase kSizes[] = {
    {"one entry", 1, false},
    {"as many as a linear search takes", 8, false},
    {"one more than a linear search takes", 9, false},
    {"many entries", 1000, false},
    {"colliding keys, few", 5, true},
    {"colliding keys, many", 100, true},
};

class DictionaryEntries : public ::testing::TestWithParam<SizeCase> {
protected:
    // A fresh key equal to the i-th one (never the same object).
    static Ref<objc_object> key(long i, bool colliding) {
        if (colliding) return CollidingKey::withValue(i);
        return NSStr("key " + std::to_string(i));
    }
    static long valueOf(id v) { return objc::dyn<NSNumber>(v) ? objc::dyn<NSNumber>(v)->integerValue() : -1; }
    static std::vector<long> values(NSDictionary* d) {
        std::vector<long> out;
        d->forEach([&](id, id v) { out.push_back(valueOf(v)); });
        return out;
    }
};

TEST_P(DictionaryEntries, FindReplaceRemoveInInsertionOrder) {
    const SizeCase& c = GetParam();
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    std::vector<long> expected;
    for (long i = 0; i < c.count; ++i) {
        d->setObject(NSNumber::numberWithInteger(i), key(i, c.colliding));
        expected.push_back(i);
    }
    ASSERT_EQ(d->count(), static_cast<unsigned long>(c.count));
    EXPECT_EQ(values(d.get()), expected);
    for (long i = 0; i < c.count; ++i) EXPECT_EQ(valueOf(d->objectForKey(key(i, c.colliding))), i) << i;
    EXPECT_EQ(d->objectForKey(key(c.count, c.colliding)), nullptr);

    // A value set again keeps its entry's place.
    d->setObject(NSNumber::numberWithInteger(-5), key(0, c.colliding));
    expected[0] = -5;
    EXPECT_EQ(values(d.get()), expected);
    EXPECT_EQ(d->count(), static_cast<unsigned long>(c.count));

    // Every other entry removed (the dictionary shrinks past its compaction), then one added back,
    // which goes last.
    std::vector<long> kept;
    for (long i = 0; i < c.count; ++i) {
        Ref<objc_object> k = key(i, c.colliding);
        if (i % 2 == 0) d->removeObjectForKey(k.get());
        else kept.push_back(expected[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(values(d.get()), kept);
    for (long i = 0; i < c.count; ++i) {
        if (i % 2 == 0) EXPECT_EQ(d->objectForKey(key(i, c.colliding)), nullptr) << i;
        else EXPECT_EQ(valueOf(d->objectForKey(key(i, c.colliding))), i) << i;
    }
    d->setObject(NSNumber::numberWithInteger(100000), key(0, c.colliding));
    kept.push_back(100000);
    EXPECT_EQ(values(d.get()), kept);
    EXPECT_EQ(valueOf(d->objectForKey(key(0, c.colliding))), 100000);
    EXPECT_EQ(d->count(), kept.size());

    // A copy finds and orders the same; clearing empties it for good.
    Ref<NSDictionary> copy = NSDictionary::dictionaryWithDictionary(d);
    EXPECT_EQ(values(copy.get()), kept);
    EXPECT_TRUE(copy->isEqualToDictionary(d.get()));
    d->removeAllObjects();
    EXPECT_EQ(d->count(), 0u);
    EXPECT_EQ(d->objectForKey(key(1, c.colliding)), nullptr);
    d->setObject(NSNumber::numberWithInteger(3), key(3, c.colliding));
    EXPECT_EQ(values(d.get()), std::vector<long>{3});
}

INSTANTIATE_TEST_SUITE_P(Table, DictionaryEntries, ::testing::ValuesIn(kSizes), test_support::NameFromWhat());

}  // namespace
