// The hub's answers over a live hierarchy: the groups and their objects, the class tree, the values
// the property actions ask for (and only those), the lazy visual properties, and the object table
// kept between requests.
#include <gtest/gtest.h>

#include "DebugHierarchy/DebugHierarchyFoundation.h"
#include "Foundation/NSData.h"
#include "ImageIO/ImageIO.h"
#include "ServiceTestSupport.h"

namespace {

using namespace service_test;

// Google Test builds a new HubTest, and so a new hierarchy h, for each test, while the hub is one
// shared object that outlives them. State left in the hub therefore reaches the next test unless
// it is cleared: performFull starts with a reset, and TearDown turns record keeping off.
class HubTest : public ::testing::Test {
protected:
    // Runs once, before the first HubTest and its hierarchy exist, so the support library is
    // loaded before a request is made.
    static void SetUpTestSuite() { openSupportLibrary(); }
    // Runs even when an ASSERT has left the test body early, so a test that stops with keeping
    // switched on does not pass that setting on.
    void TearDown() override { DebugHierarchyTargetHub::sharedHub()->setKeepsRecordsBetweenRequests(false); }
    FixtureHierarchy h;

    // Sends one request that forgets the known objects, discovers the hierarchy afresh (discovery
    // 1) and then applies the given property actions. With an empty array the reset is the sole
    // action, and the answer still carries groups and classes.
    Ref<NSDictionary> performFull(const Ref<NSArray>& propertyActions) {
        Ref<NSMutableArray> actions = NSMutableArray::array();
        // The reset goes in ahead of the property actions, so that it clears what earlier requests
        // left and not what these actions gather.
        actions->addObject(resetAction());
        actions->addObjectsFromArray(propertyActions);
        return perform(requestDocument(1, actions));
    }
};

// Depth-first search that returns the class names from node down to name, or an empty vector when
// the name is not below node. The path is passed by value, so a branch that fails leaves no names
// behind in the path its siblings start from. Nodes need both className and subclasses, as the
// lookups are not checked.
std::vector<std::string> classPath(NSDictionary* node, const std::string& name, std::vector<std::string> path = {}) {
    path.push_back(node->get<NSString>("className"_ns)->utf8());
    if (path.back() == name) return path;
    for (auto* child : node->get<NSArray>("subclasses"_ns)->of<NSDictionary>()) {
        // For UIWindow the path grows from {NSObject} through UIResponder and UIView; a sibling
        // branch without the class returns empty and the loop moves on.
        auto found = classPath(child, name, path);
        if (!found.empty()) return found;
    }
    return {};
}

TEST_F(HubTest, AnswerHasTheSchemaKeysAndEchoesTheRequest) {
    Ref<NSDictionary> answer = performFull(NSArray::array());
    ASSERT_TRUE(answer);
    for (const char* key : {"metadata", "classInformation", "topLevelGroups", "topLevelPropertyDescriptions", "request", "version"})
        EXPECT_TRUE(answer->valueForKeyString(key)) << key;
    EXPECT_EQ(answer->get<NSNumber>("version"_ns)->integerValue(), 2);
    // This is the fixed identifier requestDocument puts in, so finding it shows the request came
    // back within its own answer.
    EXPECT_EQ(answer->get<NSDictionary>("request"_ns)->get<NSString>("DBGHierarchyRequestIdentifier"_ns)->utf8(), "id-1");
    auto* groups = answer->get<NSDictionary>("topLevelGroups"_ns);
    for (NSString* g : {DBGGroupApplication, DBGGroupScreen, DBGGroupScene, DBGGroupWindow, DBGGroupView,
                        DBGGroupViewController, DBGGroupLayoutConstraint, DBGGroupLayoutGuide, DBGGroupLayer})
        EXPECT_TRUE(groups->get<NSDictionary>(g)) << g->utf8();
}

TEST_F(HubTest, GroupsHoldTheLiveObjectsWithTheirPlaceInTheHierarchy) {
    Ref<NSDictionary> answer = performFull(NSArray::array());
    UIView* root = h.controller->view();
    // groupEntry returns a plain pointer into answer, so answer has to stay alive as long as the
    // entries are used.
    NSDictionary* window = groupEntry(answer, DBGGroupWindow, h.window);
    ASSERT_TRUE(window);
    // What counts as the parent depends on the group: the scene for a window, the superview for a
    // view, the superlayer for a layer, the window for its root controller, and the view holding
    // it for a constraint or a guide.
    EXPECT_EQ(window->get<NSString>("parentObjectID"_ns)->utf8(), idOf(h.scene));
    EXPECT_EQ(window->get<NSString>("layerObjectID"_ns)->utf8(), idOf(h.window->layer()));
    NSDictionary* red = groupEntry(answer, DBGGroupView, h.red);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->get<NSString>("className"_ns)->utf8(), "UIView");
    EXPECT_EQ(red->get<NSString>("parentObjectID"_ns)->utf8(), idOf(root));
    EXPECT_EQ(red->get<NSNumber>("visibility"_ns)->integerValue(), DBGVisibilityShown);
    EXPECT_EQ(groupEntry(answer, DBGGroupView, h.hidden)->get<NSNumber>("visibility"_ns)->integerValue(), DBGVisibilityHidden);
    // The view sits at (500, 500) in a window of 100 x 200, so it is reported as off screen
    // although it is not hidden.
    EXPECT_EQ(groupEntry(answer, DBGGroupView, h.outside)->get<NSNumber>("visibility"_ns)->integerValue(), DBGVisibilityOffscreen);
    NSDictionary* sublayer = groupEntry(answer, DBGGroupLayer, h.sublayer);
    ASSERT_TRUE(sublayer);
    EXPECT_EQ(sublayer->get<NSString>("parentObjectID"_ns)->utf8(), idOf(h.red->layer()));
    EXPECT_EQ(groupEntry(answer, DBGGroupViewController, h.controller)->get<NSString>("parentObjectID"_ns)->utf8(), idOf(h.window));
    EXPECT_EQ(groupEntry(answer, DBGGroupLayoutConstraint, h.constraint)->get<NSString>("parentObjectID"_ns)->utf8(), idOf(h.red));
    EXPECT_EQ(groupEntry(answer, DBGGroupLayoutGuide, h.guide)->get<NSString>("parentObjectID"_ns)->utf8(), idOf(root));
    EXPECT_TRUE(groupEntry(answer, DBGGroupScreen, UIScreen::mainScreen()));
    // Every class met is in the tree rooted at NSObject, under its superclasses.
    NSDictionary* tree = answer->get<NSArray>("classInformation"_ns)->at<NSDictionary>(0);
    EXPECT_EQ(classPath(tree, "UIWindow"), (std::vector<std::string>{"NSObject", "UIResponder", "UIView", "UIWindow"}));
    EXPECT_EQ(classPath(tree, "CALayer"), (std::vector<std::string>{"NSObject", "CALayer"}));
}

TEST_F(HubTest, ValuesAreKeyedByIdentityAndEncodedForTheirFormat) {
    // Two actions in one request, each with its own types: the view properties are asked of views
    // and the constraint properties of constraints, and both sets land in the same answer.
    Ref<NSDictionary> answer = performFull(NSArray::of(
        propertyAction({{"types"_ns, strings({"UIView"})}, {"propertyNames"_ns, strings({"frame", "hidden", "dbgSubviewHierarchy"})}}),
        propertyAction({{"types"_ns, strings({"NSLayoutConstraint"})}, {"propertyNames"_ns, strings({"firstItem", "constant"})}})));
    NSDictionary* frame = valueRecord(answer, h.red, "frame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->get<NSString>("propertyFormat"_ns)->utf8(), "CGf, CGf, CGf, CGf");
    EXPECT_EQ(frame->get<NSNumber>("fetchStatus"_ns)->integerValue(), 4);
    auto* rect = frame->get<NSArray>("propertyValue"_ns);
    ASSERT_TRUE(rect);
    ASSERT_EQ(rect->count(), 4u);
    // The four numbers are x, y, width and height, so indexes 2 and 3 hold the 10 x 20 size of the
    // red view.
    EXPECT_EQ(rect->at<NSNumber>(2)->doubleValue(), 10);
    EXPECT_EQ(rect->at<NSNumber>(3)->doubleValue(), 20);
    EXPECT_TRUE(valueRecord(answer, h.hidden, "hidden")->get<NSNumber>("propertyValue"_ns)->boolValue());
    auto* tree = valueRecord(answer, h.controller->view(), "dbgSubviewHierarchy")->get<NSArray>("propertyValue"_ns);
    // The three are red, hidden and outside in the order they were added; being hidden or off
    // screen does not remove a subview from this list.
    ASSERT_EQ(tree->count(), 3u);
    EXPECT_EQ(tree->at<NSDictionary>(0)->get<NSString>("objectID"_ns)->utf8(), idOf(h.red));
    // A property whose value is an object is encoded as a reference, with its address in the same
    // text form as objectID, so a client can look the object up in the groups.
    auto* item = valueRecord(answer, h.constraint, "firstItem")->get<NSDictionary>("propertyValue"_ns);
    EXPECT_EQ(item->get<NSString>("memoryAddress"_ns)->utf8(), idOf(h.red));
    EXPECT_EQ(item->get<NSString>("className"_ns)->utf8(), "UIView");
    // Only what was asked for: no layer values, no other view property.
    EXPECT_FALSE(valueRecord(answer, h.red, "alpha"));
    // The name frame was asked for, but the types of that action name UIView, and a layer is not
    // one.
    EXPECT_FALSE(valueRecord(answer, h.sublayer, "frame"));
    // The class tree describes the properties of each class.
    NSDictionary* root = answer->get<NSArray>("classInformation"_ns)->at<NSDictionary>(0);
    std::vector<std::string> rootNames;
    for (auto* d : root->get<NSArray>("instanceProperties"_ns)->of<NSDictionary>())
        rootNames.push_back(d->get<NSString>("propertyName"_ns)->utf8());
    // The root node lists just the property described for NSObject itself; those of views and
    // layers do not show up here.
    EXPECT_EQ(rootNames, std::vector<std::string>{"dbgFormattedDisplayName"});
}

TEST_F(HubTest, FiltersSelectObjectsAndProperties) {
    // Exact types: a UIWindow is a UIView, but not exactly one.
    Ref<NSDictionary> exact = performFull(NSArray::of(propertyAction(
        {{"exactTypes"_ns, strings({"UIView"})}, {"propertyNames"_ns, strings({"alpha"})}})));
    EXPECT_TRUE(valueRecord(exact, h.red, "alpha"));
    EXPECT_FALSE(valueRecord(exact, h.window, "alpha"));
    // Identifiers, exclusive: every object but the red view.
    Ref<NSDictionary> others = performFull(NSArray::of(propertyAction(
        {{"objectIdentifiers"_ns, NSArray::of(NSStr(idOf(h.red)))},
         {"objectIdentifiersAreExclusive"_ns, NSNumber::numberWithInteger(1)},
         {"propertyNames"_ns, strings({"alpha"})}})));
    EXPECT_FALSE(valueRecord(others, h.red, "alpha"));
    // This action gives no visibility, and the hidden view still matches: the default does not
    // filter hidden objects out.
    EXPECT_TRUE(valueRecord(others, h.hidden, "alpha"));
    // Names, exclusive: every property but the named ones.
    Ref<NSDictionary> allBut = performFull(NSArray::of(propertyAction(
        {{"objectIdentifiers"_ns, NSArray::of(NSStr(idOf(h.red)))},
         {"propertyNames"_ns, strings({"snapshotImage", "snapshotImageRenderedUsingDrawHierarchyInRect"})},
         {"propertyNamesAreExclusive"_ns, NSNumber::numberWithInteger(1)}})));
    EXPECT_TRUE(valueRecord(allBut, h.red, "layoutMargins"));
    // This property is described on NSObject, so an exclusive list takes in inherited properties
    // as well as those of UIView.
    EXPECT_TRUE(valueRecord(allBut, h.red, "dbgFormattedDisplayName"));
    EXPECT_FALSE(valueRecord(allBut, h.red, "snapshotImage"));
    // Visibility: shown objects only.
    Ref<NSDictionary> shown = performFull(NSArray::of(propertyAction(
        {{"visibility"_ns, NSNumber::numberWithInteger(DBGVisibilityShown)}, {"propertyNames"_ns, strings({"alpha"})}})));
    EXPECT_TRUE(valueRecord(shown, h.red, "alpha"));
    EXPECT_FALSE(valueRecord(shown, h.hidden, "alpha"));
    EXPECT_FALSE(valueRecord(shown, h.outside, "alpha"));
    // Options: the visual properties only (all bits of 1).
    Ref<NSDictionary> visual = performFull(NSArray::of(propertyAction(
        {{"objectIdentifiers"_ns, NSArray::of(NSStr(idOf(h.sublayer)))},
         {"options"_ns, NSNumber::numberWithInteger(DBGPropertyOptionVisual)},
         {"optionsComparisonStyle"_ns, NSNumber::numberWithInteger(3)}})));
    EXPECT_TRUE(valueRecord(visual, h.sublayer, "encodedPresentationLayer"));
    EXPECT_FALSE(valueRecord(visual, h.sublayer, "frame"));
    // Types naming a class the process does not have select nothing.
    Ref<NSDictionary> none = performFull(NSArray::of(propertyAction({{"types"_ns, strings({"SKNode"})}})));
    // The request still succeeds, and the dictionary of values is present but empty.
    EXPECT_EQ(none->get<NSDictionary>("topLevelPropertyDescriptions"_ns)->count(), 0u);
}

TEST_F(HubTest, SnapshotImagesArePNGOfTheViewAtScreenScale) {
    Ref<NSDictionary> answer = performFull(NSArray::of(propertyAction(
        {{"objectIdentifiers"_ns, NSArray::of(NSStr(idOf(h.red)))},
         {"propertyNames"_ns, strings({"snapshotImage", "snapshotImageRenderedUsingDrawHierarchyInRect"})}})));
    for (const char* name : {"snapshotImage", "snapshotImageRenderedUsingDrawHierarchyInRect"}) {
        NSDictionary* record = valueRecord(answer, h.red, name);
        ASSERT_TRUE(record) << name;
        EXPECT_EQ(record->get<NSString>("propertyFormat"_ns)->utf8(), "public.png");
        // The PNG bytes travel as base64 text because JSON has no binary type, so they are decoded
        // before ImageIO reads them.
        Ref<NSData> png = NSData::dataWithBase64EncodedString(record->get<NSString>("propertyValue"_ns)->utf8());
        ASSERT_TRUE(png) << name;
        Ref<CGImageSource> source = CGImageSourceCreateWithData(png, nullptr);
        Ref<CGImage> image = CGImageSourceCreateImageAtIndex(source, 0, nullptr);
        ASSERT_TRUE(image) << name;
        CGFloat scale = UIScreen::mainScreen()->scale();
        // The view measures 10 x 20 points and the image is counted in pixels: at a scale of 2
        // that makes 20 x 40.
        EXPECT_EQ(CGImageGetWidth(image), size_t(10 * scale)) << name;
        EXPECT_EQ(CGImageGetHeight(image), size_t(20 * scale)) << name;
    }
}

TEST_F(HubTest, LaterRequestsUseTheObjectsFoundUntilAResetForgetsThem) {
    // The answer is dropped; the call is made to fill the hub's object table, which the discovery
    // 2 requests below rely on.
    performFull(NSArray::array());
    Ref<NSArray> frameOnly = NSArray::of(propertyAction({{"propertyNames"_ns, strings({"frame"})}}));
    // Known objects: the red view is still there, and a view added since is not.
    Ref<UIView> late = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 1, 1));
    // Added after the discovery. The action below has no type or identifier filter, so the view's
    // absence from the answer comes from the table alone.
    h.controller->view()->addSubview(late);
    Ref<NSDictionary> known = perform(requestDocument(2, frameOnly));
    EXPECT_TRUE(valueRecord(known, h.red, "frame"));
    EXPECT_FALSE(valueRecord(known, late, "frame"));
    EXPECT_TRUE(groupEntry(known, DBGGroupView, h.red));
    // A clean-up forgets them: known-object requests find nothing afterwards.
    perform(requestDocument(0, NSArray::of(resetAction()), "Cleanup"));
    Ref<NSDictionary> after = perform(requestDocument(2, frameOnly));
    EXPECT_EQ(after->get<NSDictionary>("topLevelPropertyDescriptions"_ns)->count(), 0u);
    EXPECT_FALSE(groupEntry(after, DBGGroupView, h.red));
}

TEST_F(HubTest, AnIdentifierOfAFreedObjectNamesNothing) {
    Ref<UIView> transient = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 1, 1));
    h.controller->view()->addSubview(transient);
    performFull(NSArray::array());
    // The identifier is the address as text, so it has to be taken while the view still exists.
    std::string transientID = idOf(transient);
    // The superview holds a reference too, so the view must leave it before clearing the local one
    // can free the object.
    transient->removeFromSuperview();
    transient = nil;  // freed: the hub kept it weakly
    // Discovery 2 without a reset keeps the table from before the release, so the lookup meets the
    // entry of the freed view.
    Ref<NSDictionary> answer = perform(requestDocument(2, NSArray::of(propertyAction(
        {{"objectIdentifiers"_ns, NSArray::of(NSStr(transientID))}, {"propertyNames"_ns, strings({"frame"})}}))));
    EXPECT_EQ(answer->get<NSDictionary>("topLevelPropertyDescriptions"_ns)->count(), 0u);
}

// Kept records: a value asked for again by a later request is the one the earlier request read,
// while keeping is on and until it goes off, a reset or a new discovery; a property not asked for
// before is read anew.
TEST_F(HubTest, KeptRecordsAnswerLaterRequestsUntilTheyAreDropped) {
    struct Case {
        const char* name;
        // The setting in force while the first request is performed.
        bool keep;
        // between the change and the second request: 0 nothing, 1 keeping turned off, 2 a clean-up
        // and a full discovery, 3 a full discovery alone
        int between;
        // Whether the second request must answer with the frame the first one read, (5, 5, 10,
        // 20), instead of the current (7, 9, 30, 40).
        bool frameKept;
    };
    const Case cases[] = {
        {"not kept", false, 0, false},
        {"kept", true, 0, true},
        {"turned off", true, 1, false},
        {"reset", true, 2, false},
        {"rediscovered", true, 3, false},
    };
    DebugHierarchyTargetHub* hub = DebugHierarchyTargetHub::sharedHub();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the frame at (1, 1, 50, 60), so each case puts the starting value
        // back.
        h.red->setFrame(CGRectMake(5, 5, 10, 20));
        hub->setKeepsRecordsBetweenRequests(c.keep);
        Ref<NSDictionary> first = performFull(NSArray::of(propertyAction({{"propertyNames"_ns, strings({"frame"})}})));
        // Points into first, which therefore has to live until the comparison with the second
        // answer.
        NSDictionary* before = valueRecord(first, h.red, "frame");
        ASSERT_TRUE(before);
        // All four numbers change, so a kept frame and a fresh one cannot be mistaken for each
        // other.
        h.red->setFrame(CGRectMake(7, 9, 30, 40));
        if (c.between == 1) hub->setKeepsRecordsBetweenRequests(false);
        if (c.between == 2) perform(requestDocument(0, NSArray::of(resetAction()), "Cleanup"));
        // After a clean-up the table is empty and a known-object request would find nothing, so
        // cases 2 and 3 discover again. Cases 0 and 1 stay with the known objects.
        long discovery = c.between >= 2 ? 1 : 2;
        Ref<NSDictionary> second =
            perform(requestDocument(discovery, NSArray::of(propertyAction({{"propertyNames"_ns, strings({"frame", "bounds"})}}))));
        NSDictionary* frame = valueRecord(second, h.red, "frame");
        // The first request did not ask for bounds. In the kept case one answer therefore mixes
        // times: the frame still has size 10 x 20 while the bounds are already 30 x 40.
        NSDictionary* bounds = valueRecord(second, h.red, "bounds");
        ASSERT_TRUE(frame);
        ASSERT_TRUE(bounds);
        EXPECT_EQ(frame->isEqual(before), c.frameKept);
        Ref<NSArray> expectedFrame = c.frameKept ? NSArray::of(NSInt(5), NSInt(5), NSInt(10), NSInt(20))
                                                 : NSArray::of(NSInt(7), NSInt(9), NSInt(30), NSInt(40));
        EXPECT_TRUE(frame->get<NSArray>("propertyValue"_ns)->isEqual(expectedFrame));
        // Never asked for before: read now.
        EXPECT_TRUE(bounds->get<NSArray>("propertyValue"_ns)->isEqual(NSArray::of(NSInt(0), NSInt(0), NSInt(30), NSInt(40))));
        // A third request: what the first and the second kept answers it.
        h.red->setFrame(CGRectMake(1, 1, 50, 60));
        Ref<NSDictionary> third =
            perform(requestDocument(2, NSArray::of(propertyAction({{"propertyNames"_ns, strings({"frame", "bounds"})}}))));
        ASSERT_TRUE(valueRecord(third, h.red, "frame"));
        ASSERT_TRUE(valueRecord(third, h.red, "bounds"));
        // A clean-up or a new discovery drops the records but leaves keeping on, so what the
        // second request read is kept for the third. The result is true for kept, reset and
        // rediscovered, and false for the other two, where the new size 50 x 60 must show.
        bool kept = c.keep && c.between != 1;
        EXPECT_EQ(valueRecord(third, h.red, "frame")->isEqual(frame), kept);
        EXPECT_EQ(valueRecord(third, h.red, "bounds")->isEqual(bounds), kept);
        hub->setKeepsRecordsBetweenRequests(false);
    }
}

}  // namespace
