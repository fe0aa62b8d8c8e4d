// Storyboards: scenes instantiated through the class registry and initWithCoder:, properties,
// constraints, outlets and actions connected by name, and the failures that name what is wrong.
#include <gtest/gtest.h>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "support/TestNames.h"

// A controller with weak and strong outlets, an outlet collection and an action.
class HostTestController : public UIViewController {
    // The methods are not declared here: they live in Impl and are attached by the
    // OBJC_IMPLEMENTATION block below, where the storyboard reaches them by selector name.
    OBJC_CLASS(HostTestController, UIViewController)
public:
    // Weak, as outlets to subviews usually are: the view hierarchy keeps the view alive, and
    // readers must lock() it first.
    Weak<UIView> titleView_;
    Ref<UIView> strongView_;
    // The helper is no view, so no superview holds it. With only this weak reference here, it
    // survives just as long as the scene keeps it.
    Weak<NSObject> helper_;
    Ref<NSArray> views_;
    int taps_ = 0;
    // Written once in viewDidLoad; it records whether both view outlets were connected by then,
    // not whether they are now.
    bool outletsSetAtViewDidLoad_ = false;
    bool madeWithCoder_ = false;
};

// A view that reads its element through the coder.
class HostCodedView : public UIView {
    OBJC_CLASS(HostCodedView, UIView)
public:
    // What the coder answered, stored as plain objects. A missing key would leave a null here, and
    // the tests cast these to NSString before reading them.
    Ref<NSObject> coderIdentifier_, coderClassName_;
    long coderTag_ = 0;
};

// A control stand-in that records its target-action pairs and can fire them.
class HostTestControl : public UIView {
    OBJC_CLASS(HostTestControl, UIView)
public:
    // Weak because the target in these tests is the controller whose view tree contains this
    // control; a strong reference would close a cycle and leak both.
    Weak<NSObject> target_;
    SEL action_ = nullptr;
    unsigned long events_ = 0;
};

// Adds nothing to NSObject. It exists so that a storyboard can name a class that is neither view
// nor controller, and a test can recognise the instance by its kind.
class HostTestHelper : public NSObject {
    OBJC_CLASS(HostTestHelper, NSObject)
};

namespace {
// Setter names follow key-value coding: an outlet for the property titleView arrives as
// setTitleView:. The template argument fixes the signature, so it must agree with the function
// registered under the name.
const objc::Sel<void(id)> kSetTitleView{"setTitleView:"};
const objc::Sel<void(id)> kSetStrongView{"setStrongView:"};
const objc::Sel<void(id)> kSetHelper{"setHelper:"};
const objc::Sel<void(NSArray*)> kSetViews{"setViews:"};
const objc::Sel<void(id)> kButtonTapped{"buttonTapped:"};
const objc::Sel<void(id, SEL, unsigned long)> kAddTarget{"addTarget:action:forControlEvents:"};
}  // namespace

// Plain static functions with self as first parameter. They become methods only through the table
// below: a setter added here without an entry there is not found by name, and its outlet fails as
// not key value coding-compliant.
struct HostTestController::Impl {
    // The cast is unchecked, so a storyboard used with this class must connect a view here and not
    // some other object.
    static void setTitleView(HostTestController* self, id v) { self->titleView_ = static_cast<UIView*>(v); }
    static void setStrongView(HostTestController* self, id v) { self->strongView_ = static_cast<UIView*>(v); }
    static void setHelper(HostTestController* self, id v) { self->helper_ = static_cast<NSObject*>(v); }
    static void setViews(HostTestController* self, NSArray* v) { self->views_ = v; }
    static void buttonTapped(HostTestController* self, id) { ++self->taps_; }
    static Ref<UIViewController> initWithCoder(HostTestController* self, NSCoder* coder) {
        // Set on self before super runs. The test reads it from the object it gets back, so the
        // check also depends on super returning this same instance.
        self->madeWithCoder_ = true;
        return objc::sendSuper(self, HostTestController::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static void viewDidLoad(HostTestController* self) {
        objc::sendSuper(self, HostTestController::class_(), UIViewController::sel::viewDidLoad);
        // Locking the weak outlet proves that the view is alive as well as connected; if either
        // outlet is null the flag stays false.
        self->outletsSetAtViewDidLoad_ = self->titleView_.lock() && self->strongView_;
    }
};

OBJC_IMPLEMENTATION(HostTestController) {
    // Selectors on the right, functions on the left. The entries for initWithCoder and viewDidLoad
    // override the superclass's methods, which the functions then call through sendSuper.
    objc::methods(cls, {
        objc::method<&Impl::setTitleView>(kSetTitleView),
        objc::method<&Impl::setStrongView>(kSetStrongView),
        objc::method<&Impl::setHelper>(kSetHelper),
        objc::method<&Impl::setViews>(kSetViews),
        objc::method<&Impl::buttonTapped>(kButtonTapped),
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}

struct HostCodedView::Impl {
    static Ref<UIView> initWithCoder(HostCodedView* self, NSCoder* coder) {
        // Reads the element's attributes before super is called, to show that the coder already
        // answers for this element when a custom view's initializer begins. The class name is
        // available under UIClassName, the others under their attribute names.
        self->coderIdentifier_ = coder->decodeObjectForKey("accessibilityIdentifier"_ns);
        self->coderClassName_ = coder->decodeObjectForKey("UIClassName"_ns);
        self->coderTag_ = coder->decodeIntegerForKey("tag"_ns);
        return objc::sendSuper(self, HostCodedView::class_(), UIView::sel::initWithCoder, coder);
    }
};

OBJC_IMPLEMENTATION(HostCodedView) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
    });
}

struct HostTestControl::Impl {
    // Records and does not dispatch. A second call overwrites the first, so only the latest
    // target-action pair can be examined.
    static void addTarget_action_forControlEvents(HostTestControl* self, id target, SEL action, unsigned long events) {
        self->target_ = static_cast<NSObject*>(target);
        self->action_ = action;
        self->events_ = events;
    }
};

OBJC_IMPLEMENTATION(HostTestControl) {
    // This one method is all that sets the class apart from a plain UIView, and it is enough to
    // accept an action; a view without it is refused with "takes no actions".
    objc::methods(cls, {
        objc::method<&Impl::addTarget_action_forControlEvents>(kAddTarget),
    });
}

OBJC_IMPLEMENTATION(HostTestHelper) {}

namespace {

std::string fixtures() { return std::string(TEST_SOURCE_DIR) + "/Host/fixtures/Storyboards"; }

// The bundle is made from the fixture directory itself, so "Main" is looked up there and not in
// the test executable's own bundle. The result is null when the file is not found.
Ref<UIStoryboard> mainStoryboard() {
    return UIStoryboard::storyboardWithName("Main"_ns, NSBundle::bundleWithPath(NSStr(fixtures())));
}

// The reason of the exception a call raises ("" when it raises none).
template <class F>
std::string reasonOf(F&& f) {
    // Catches objc::Exception alone; any other C++ exception passes through and fails the test.
    // The name is put in front of the reason, so callers search the text instead of comparing it
    // whole.
    try {
        f();
    } catch (const objc::Exception& e) {
        return e.name + ": " + e.reason;
    }
    return "";
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed parse
// therefore still returns null, and a caller has to check before it uses the storyboard.
Ref<UIStoryboard> fromXML(const std::string& xml) {
    std::string error;
    Ref<UIStoryboard> sb = UIStoryboard::storyboardWithXMLString(xml, nullptr, &error);
    EXPECT_TRUE(sb) << error;
    return sb;
}

TEST(Storyboard, SceneInstantiatesWithOutletsActionsAndProperties) {
    Ref<UIStoryboard> sb = mainStoryboard();
    ASSERT_TRUE(sb);
    Ref<NSObject> obj = sb->instantiateViewControllerWithIdentifier("Main"_ns);
    // vc is a raw pointer into the object that obj owns, so obj has to stay in scope for as long
    // as vc is used.
    auto* vc = objc::dyn<HostTestController>(obj.get());
    ASSERT_TRUE(vc);
    EXPECT_TRUE(vc->madeWithCoder_);
    EXPECT_EQ(vc->title()->utf8(), "Main screen");
    EXPECT_FALSE(vc->isViewLoaded());  // the view loads on first access, as on the platform

    // Asking for the view is what loads it and runs viewDidLoad, so the flag checked next would
    // still be false before this line.
    Ref<UIView> root = objc::send(vc, UIViewController::sel::view);
    ASSERT_TRUE(root);
    EXPECT_TRUE(vc->outletsSetAtViewDidLoad_);
    ASSERT_EQ(root->subviews()->count(), 3u);

    Ref<UIView> title = vc->titleView_.lock();
    ASSERT_TRUE(title);
    EXPECT_EQ(title.get(), root->subviews()->objectAtIndex(0));
    EXPECT_EQ(title->accessibilityIdentifier()->utf8(), "title");
    EXPECT_EQ(title->tag(), 7);
    EXPECT_TRUE(CGRectEqualToRect(title->frame(), CGRectMake(20, 100, 200, 40)));
    EXPECT_TRUE(title->backgroundColor()->isEqual(UIColor::redColor()));
    CGFloat r, g, b, a;
    ASSERT_TRUE(root->backgroundColor()->getRed(&r, &g, &b, &a));
    // Colour bytes are divided by 255: 0x33 gives 0.2 and 0x99 gives 0.6. The tolerance absorbs
    // rounding in that division.
    EXPECT_NEAR(r, 0x33 / 255.0, 1e-9);
    EXPECT_NEAR(b, 0x99 / 255.0, 1e-9);

    ASSERT_TRUE(vc->strongView_);
    EXPECT_TRUE(objc::isKindOf<HostCodedView>(vc->strongView_.get()));
    ASSERT_TRUE(vc->views_);
    EXPECT_EQ(vc->views_->count(), 2u);
    Ref<NSObject> helper = vc->helper_.lock();
    EXPECT_TRUE(objc::isKindOf<HostTestHelper>(helper));  // kept alive by the scene

    // The dynamic cast yields null if the third subview has another class, so the assertion after
    // it guards the field reads.
    auto* control = objc::dyn<HostTestControl>(root->subviews()->at<UIView>(2));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->target_.lock(), vc);
    EXPECT_STREQ(objc::sel_getName(control->action_), "buttonTapped:");
    EXPECT_EQ(control->events_, 1ul << 6);
    Ref<NSObject> target = control->target_.lock();
    // Fires the recorded pair by hand with the control as sender, as a real control would. This
    // proves that the stored selector reaches buttonTapped and not merely that its name matches.
    objc::sendNamed<void, id>(target, control->action_, static_cast<id>(control));
    EXPECT_EQ(vc->taps_, 1);
}

TEST(Storyboard, InitWithCoderSeesTheElement) {
    Ref<NSObject> obj = mainStoryboard()->instantiateViewControllerWithIdentifier("Main"_ns);
    auto* vc = objc::dyn<HostTestController>(obj.get());
    objc::send(vc, UIViewController::sel::view);
    auto* coded = objc::dyn<HostCodedView>(vc->strongView_.get());
    ASSERT_TRUE(coded);
    EXPECT_EQ(static_cast<NSString*>(coded->coderIdentifier_.get())->utf8(), "coded");
    EXPECT_EQ(static_cast<NSString*>(coded->coderClassName_.get())->utf8(), "HostCodedView");
    // The tag comes through the integer decoder, so the attribute's text has been converted to a
    // number by the coder.
    EXPECT_EQ(coded->coderTag_, 42);
}

TEST(Storyboard, ConstraintsAreInstalledOnTheirViewAndTurnOffAutoresizing) {
    Ref<NSObject> obj = mainStoryboard()->instantiateViewControllerWithIdentifier("Main"_ns);
    auto* vc = objc::dyn<HostTestController>(obj.get());
    Ref<UIView> root = objc::send(vc, UIViewController::sel::view);
    Ref<NSArray> constraints = root->constraints();
    // The constraints sit on the root view even where their first item is a subview. The checks
    // below go by index, so the order of the constraints in the fixture matters.
    ASSERT_EQ(constraints->count(), 4u);
    auto* top = constraints->at<NSLayoutConstraint>(0);
    EXPECT_EQ(top->firstItem(), vc->strongView_.get());
    EXPECT_EQ(top->secondItem(), root->safeAreaLayoutGuide());
    EXPECT_EQ(top->firstAttribute(), NSLayoutAttributeTop);
    EXPECT_EQ(top->constant(), 10);
    // Differs from UIKit's default priority of 1000, so a priority that was ignored would be
    // noticed.
    EXPECT_EQ(top->priority(), 750);
    EXPECT_EQ(top->identifier()->utf8(), "box-top");
    auto* lead = constraints->at<NSLayoutConstraint>(1);
    EXPECT_EQ(lead->secondAttribute(), NSLayoutAttributeLeadingMargin);
    auto* height = constraints->at<NSLayoutConstraint>(3);
    // A constraint on a single view: with no second item, the constant alone gives the bound.
    EXPECT_EQ(height->secondItem(), nullptr);
    EXPECT_EQ(height->relation(), NSLayoutRelationGreaterThanOrEqual);

    // Left on, the autoresizing mask would add constraints of its own that could conflict with the
    // explicit ones. Only the view being constrained gives it up; the title, which is placed by
    // its frame, and the root keep it.
    EXPECT_FALSE(vc->strongView_->translatesAutoresizingMaskIntoConstraints());  // a constrained view
    EXPECT_TRUE(vc->titleView_.lock()->translatesAutoresizingMaskIntoConstraints());
    EXPECT_TRUE(root->translatesAutoresizingMaskIntoConstraints());  // the root view
}

TEST(Storyboard, InitialSceneAndSceneIdentifiers) {
    Ref<UIStoryboard> sb = mainStoryboard();
    Ref<NSArray> ids = sb->sceneIdentifiers();
    ASSERT_EQ(ids->count(), 2u);
    EXPECT_EQ(ids->at<NSString>(1)->utf8(), "Second");
    Ref<NSObject> initial = sb->instantiateInitialViewController();
    auto* vc = objc::dyn<HostTestController>(initial.get());
    ASSERT_TRUE(vc);
    Ref<UIView> root = objc::send(vc, UIViewController::sel::view);
    CGFloat r, g, b, a;
    ASSERT_TRUE(root->backgroundColor()->getRed(&r, &g, &b, &a));
    // Full green without red tells this scene from "Main", whose root has a red component of 0.2.
    // Both values are exact in floating point, so no tolerance is needed.
    EXPECT_EQ(g, 1);
    EXPECT_EQ(r, 0);
}

TEST(Storyboard, EachInstantiationMakesNewObjects) {
    Ref<UIStoryboard> sb = mainStoryboard();
    Ref<NSObject> a = sb->instantiateViewControllerWithIdentifier("Main"_ns);
    Ref<NSObject> b = sb->instantiateViewControllerWithIdentifier("Main"_ns);
    EXPECT_NE(a.get(), b.get());
    // Neither controller has been asked for its view, so the outlets must be connected by
    // instantiation itself: two null pointers would compare equal and fail here.
    EXPECT_NE(objc::dyn<HostTestController>(a.get())->strongView_.get(), objc::dyn<HostTestController>(b.get())->strongView_.get());
}

TEST(Storyboard, MissingFileAnswersNil) {
    // A missing file gives null, whereas an unknown scene identifier in a storyboard that did load
    // raises an exception.
    EXPECT_FALSE(UIStoryboard::storyboardWithName("NoSuchStoryboard"_ns, NSBundle::bundleWithPath(NSStr(fixtures()))));
}

TEST(Storyboard, ModuleQualifiedNamesFallBackToTheClassName) {
    // The part before the dot is a module name. No class is registered under the full name, so the
    // lookup goes on with the part after the dot; if that is unknown as well, the answer is null.
    EXPECT_EQ(UIClassFromStoryboardName("HostTests.HostTestController"), HostTestController::class_());
    EXPECT_EQ(UIClassFromStoryboardName("HostTestController"), HostTestController::class_());
    EXPECT_EQ(UIClassFromStoryboardName("Other.NoSuchThing"), nullptr);
}

// One row of the failure table: the scene identifier to ask for and a piece of text the exception
// must contain. The XML itself has to parse, since the failure is expected at instantiation.
struct FailureCase {
    const char* what;
    std::string xml;
    const char* identifier;
    const char* reasonContains;
};

// A scene whose root view holds `depth` levels of nested subviews, the innermost with id "v<depth>".
std::string nestedViews(int depth) {
    std::string xml = R"(<storyboard><scene identifier="S"><viewController class="HostTestController"><view id="v0">)";
    // Opens every level first and closes them all in the next loop, which is what nests them. A
    // depth of 2 gives v0 holding v1 holding v2, where v0 is the root and not counted as a level.
    for (int i = 1; i <= depth; ++i) xml += "<subviews><view id=\"v" + std::to_string(i) + "\">";
    for (int i = 1; i <= depth; ++i) xml += "</view></subviews>";
    return xml + "</view></viewController></scene></storyboard>";
}

// A scene whose root view holds `count` plain subviews.
std::string manySubviews(int count) {
    std::string xml = R"(<storyboard><scene identifier="S"><viewController class="HostTestController"><view><subviews>)";
    // The children carry no id, so however many there are, they cannot trip the check for
    // duplicate ids.
    for (int i = 0; i < count; ++i) xml += "<view/>";
    return xml + "</subviews></view></viewController></scene></storyboard>";
}

class StoryboardFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StoryboardFailures, RaiseNamingWhatIsWrong) {
    const FailureCase& c = GetParam();
    // Parsing must succeed for every row. A row with malformed XML would stop at the assertion
    // below and never reach the failure it describes.
    Ref<UIStoryboard> sb = fromXML(c.xml);
    ASSERT_TRUE(sb);
    objc::log::clear();
    std::string reason = reasonOf([&] {
        Ref identifier2 = NSStr(c.identifier);
        sb->instantiateViewControllerWithIdentifier(identifier2);
    });
    // An empty reason, meaning that nothing was raised, fails here too, because the expected text
    // is not empty.
    EXPECT_NE(reason.find(c.reasonContains), std::string::npos) << c.what << ": " << reason;
}

// Most rows differ from a working scene in a single detail, so the message can be tied to it. The
// two size limits are also exercised: of 30,000 nested views the first one past the bound, v257,
// is named, and 100,000 subviews pass the element limit once the elements around them are counted.
INSTANTIATE_TEST_SUITE_P(
    Table, StoryboardFailures,
    ::testing::Values(
        FailureCase{"unknown controller class",
                    R"(<storyboard><scene identifier="S"><viewController class="App.NoSuchController"/></scene></storyboard>)", "S",
                    "Unknown class App.NoSuchController in Interface Builder file"},
        FailureCase{"unknown view class",
                    R"(<storyboard><scene identifier="S"><viewController class="HostTestController">
                       <view><subviews><view class="NoSuchView"/></subviews></view></viewController></scene></storyboard>)",
                    "S", "Unknown class NoSuchView"},
        FailureCase{"unknown outlet",
                    R"(<storyboard><scene identifier="S"><viewController id="vc" class="HostTestController">
                       <view id="v"/><connections><outlet property="missingOutlet" destination="v"/></connections>
                       </viewController></scene></storyboard>)",
                    "S", "not key value coding-compliant for the key missingOutlet"},
        FailureCase{"outlet to an unknown object",
                    R"(<storyboard><scene identifier="S"><viewController id="vc" class="HostTestController">
                       <connections><outlet property="titleView" destination="ghost"/></connections>
                       </viewController></scene></storyboard>)",
                    "S", "\"ghost\""},
        FailureCase{"unknown scene identifier",
                    R"(<storyboard><scene identifier="S"><viewController class="HostTestController"/></scene></storyboard>)",
                    "Elsewhere", "doesn't contain a view controller with identifier 'Elsewhere'"},
        FailureCase{"a property value of the wrong shape",
                    R"(<storyboard><scene identifier="S"><viewController class="HostTestController">
                       <view frame="1 2 three"/></viewController></scene></storyboard>)",
                    "S", "(key frame)"},
        FailureCase{"an attribute that is no property",
                    R"(<storyboard><scene identifier="S"><viewController class="HostTestController">
                       <view sparkle="yes"/></viewController></scene></storyboard>)",
                    "S", "not key value coding-compliant for the key sparkle"},
        FailureCase{"an action on a view that is not a control",
                    R"(<storyboard><scene identifier="S"><viewController id="vc" class="HostTestController">
                       <view><connections><action selector="buttonTapped:" destination="vc"/></connections></view>
                       </viewController></scene></storyboard>)",
                    "S", "takes no actions"},
        FailureCase{"an unknown layout attribute",
                    R"(<storyboard><scene identifier="S"><viewController class="HostTestController">
                       <view id="v"><constraints><constraint firstItem="v" firstAttribute="diagonal" constant="1"/></constraints></view>
                       </viewController></scene></storyboard>)",
                    "S", "unknown layout attribute \"diagonal\""},
        FailureCase{"views nested 30,000 deep", nestedViews(30000), "S",
                    "Storyboard: <view id=\"v257\"> is nested deeper than 256 levels of subviews"},
        FailureCase{"more elements than a scene may hold", manySubviews(100000), "S",
                    "Storyboard: the scene \"S\" holds more than 100000 elements"},
        FailureCase{"one id on two elements",
                    R"(<storyboard><scene identifier="S"><viewController class="HostTestController">
                       <view id="root"><subviews><view id="twin"/><label id="twin"/></subviews></view>
                       </viewController></scene></storyboard>)",
                    "S", "Storyboard: the id \"twin\" is given to two elements, <view id=\"twin\"> and <label id=\"twin\">"},
        FailureCase{"a view class as the scene's controller",
                    R"(<storyboard><scene identifier="S"><viewController id="vc" class="UIView"/></scene></storyboard>)",
                    "S",
                    "Storyboard: the scene's controller <viewController id=\"vc\" class=\"UIView\"> is a UIView, which is "
                    "not a view controller"},
        FailureCase{"a secondItem without its secondAttribute",
                    R"(<storyboard><scene identifier="S"><viewController class="HostTestController">
                       <view id="v"><subviews><view id="w"/></subviews><constraints>
                       <constraint id="c1" firstItem="w" firstAttribute="width" secondItem="v" multiplier="0.5"/>
                       </constraints></view></viewController></scene></storyboard>)",
                    "S", "Storyboard: <constraint id=\"c1\"> names secondItem \"v\" without a secondAttribute"}),
    test_support::NameFromWhat());

// Deep nesting that stays within the bound builds.
TEST(Storyboard, NestingUpToTheBoundBuilds) {
    // The deepest nesting allowed; one more level is what the failure table shows being refused.
    Ref<UIStoryboard> sb = fromXML(nestedViews(256));
    ASSERT_TRUE(sb);
    Ref<NSObject> obj = sb->instantiateViewControllerWithIdentifier("S"_ns);
    Ref<UIView> v = objc::send(obj.get(), UIViewController::sel::view);
    int depth = 0;
    // Walks down while there is exactly one child. The innermost view has none, which ends the
    // loop after 256 steps from v0 to v256.
    while (v->subviews()->count() == 1) {
        // Takes a reference to the child before v lets go of its parent, so the child does not
        // depend on the parent during the assignment.
        Ref<UIView> next(v->subviews()->at<UIView>(0));
        v = next;
        ++depth;
    }
    EXPECT_EQ(depth, 256);
}

TEST(Storyboard, UnknownClassIsLogged) {
    Ref<UIStoryboard> sb = fromXML(R"(<storyboard><scene identifier="S"><viewController class="Ghost"/></scene></storyboard>)");
    // Cleared after parsing, so the entry found below must come from the instantiation.
    objc::log::clear();
    // reasonOf is used here only to absorb the exception; its result is dropped because the log is
    // what is tested. The XML marks no scene as initial, yet the request still reaches the class
    // of its only scene.
    reasonOf([&] { sb->instantiateInitialViewController(); });
    EXPECT_TRUE(objc::log::contains("Unknown class Ghost in Interface Builder file."));
}

TEST(Storyboard, MalformedXMLIsRefused) {
    std::string error;
    EXPECT_FALSE(UIStoryboard::storyboardWithXMLString("<storyboard><scene>", nullptr, &error));
    // Only asks for some message, since the wording for broken XML is the parser's; the two
    // refusals below have fixed texts and are compared whole.
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(UIStoryboard::storyboardWithXMLString("<notAStoryboard/>", nullptr, &error));
    EXPECT_EQ(error, "no <storyboard> element");
    // 33u << 20 is 34,603,008 spaces, over the limit of 33,554,432 bytes (32 << 20). The document
    // is otherwise well formed, so size is the only ground for refusing it.
    std::string huge = "<storyboard>" + std::string(33u << 20, ' ') + "</storyboard>";
    EXPECT_FALSE(UIStoryboard::storyboardWithXMLString(huge, nullptr, &error));
    EXPECT_EQ(error, "larger than 33554432 bytes");
}

}  // namespace
