#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Foundation.h"

namespace {

std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

class LoadFirst : public NSObject {
    OBJC_CLASS(LoadFirst, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSString>()> greeting{"greeting"};
    };
};
OBJC_IMPLEMENTATION(LoadFirst) {
    objc::addMethod(cls, sel::greeting, [](id) { return NSStr("class"); });
}

// The category is listed before the class's load in this file; loads still run classes first.
OBJC_CATEGORY_LOAD(LoadFirst, Early) { events().push_back("category load"); }

OBJC_LOAD(LoadFirst) {
    // Categories are attached before any load function runs.
    Ref<NSString> g = objc::send(LoadFirst::new_(), LoadFirst::sel::greeting);
    events().push_back("class load sees " + g->utf8());
}

OBJC_CATEGORY(LoadFirst, Greeting) {
    objc::addMethod(cls, LoadFirst::sel::greeting, [](id) { return NSStr("category"); });
}

TEST(Loading, ClassesBeforeCategoriesAndCategoriesAttachedFirst) {
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[0], "class load sees category");
    EXPECT_EQ(events()[1], "category load");
    objc::loadImages();  // nothing is run twice
    EXPECT_EQ(events().size(), 2u);
}

}  // namespace
