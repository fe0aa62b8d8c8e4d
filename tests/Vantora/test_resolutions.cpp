// The lightweight documents of a screen at other device sizes: the order of the sizes, the sizes that
// share one rendering, the list kept at its first visible row, the notifications, the documents' keys
// (read back with python's json), and the frames document.
#include <set>
#include <vector>

#include "Devices/KZTDeviceResolution.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "DumpTestSupport.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UILabel.h"
#include "WindowTestSupport.h"
#include "support/ScopedReplacement.h"

using namespace window_test;

namespace {


Ref<NSArray> indexes(long first, long last) {
    auto list = NSMutableArray::array();
    for (long i = first; i <= last; ++i) list->addObject(NSNumber::numberWithInteger(i));
    return list;
}

// The frames the documents asked the window to take, in order.
struct ResizeLog {
    std::vector<CGSize> sizes;
    test_support::Replacement<bool(CGRect)> replaced{UIWindow::class_(), UIWindow_KZT::sel::kzt_resizeWindowIfNeeded,
                                                     [this](UIWindow* w, CGRect r) {
                                                         sizes.push_back(r.size);
                                                         return replaced.prev()(w, UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, r);
                                                     }};
};

std::string keysOf(NSDictionary* documents) {
    Ref<NSArray> keys = documents->allKeys();
    std::set<std::string> sorted;
    for (auto* key : keys->of<NSString>()) sorted.insert(key->utf8());
    std::string out;
    for (auto& k : sorted) out += k + " ";
    return out;
}

// A scroll view that answers the list protocol: its first visible index path, and the scrolls asked.
class ListLikeView : public UIScrollView {
    OBJC_CLASS(ListLikeView, UIScrollView)
public:
    Ref<NSObject> firstVisible = "row-3"_ns;
    std::vector<std::string> scrolledTo;
};

const objc::Sel<Ref<NSArray>()> kVisibleIndexPaths{"visibleIndexPaths"};
const objc::Sel<void(id)> kScrollListToIndexPath{"scrollListToIndexPath:"};

struct ListLikeView::Impl {
    static Ref<NSArray> visibleIndexPaths(ListLikeView* self) { return NSArray::of(self->firstVisible); }
    static void scrollListToIndexPath(ListLikeView* self, id path) { self->scrolledTo.push_back(objc::describe(path)); }
};

}  // namespace

OBJC_IMPLEMENTATION(ListLikeView) {
    objc::Protocol* listable = objc::objc_getProtocol("Listable");
    if (!listable) listable = objc::objc_registerProtocol("Listable", {kVisibleIndexPaths.sel(), kScrollListToIndexPath.sel()}, {}, {});
    objc::class_addProtocol(cls, listable);
    objc::methods(cls, {
        objc::method<&Impl::visibleIndexPaths>(kVisibleIndexPaths),
        objc::method<&Impl::scrollListToIndexPath>(kScrollListToIndexPath),
    });
}

TEST(Resolutions, AWindowTallerThanEverySizeRendersEachWidthOnceClosestFirst) {
    Screen screen;
    screen.window()->setFrame(CGRectMake(0, 0, 390, 2000));
    NotificationCount resized(KZTWindowDidResizeNotification);
    ResizeLog log;
    Ref<NSDictionary> documents =
        objc::send(screen.window(), UIWindow_KZT::sel::kzt_lightweightPropertiesFor_rootScrollElement, indexes(0, 9), static_cast<UIScrollView*>(nullptr));
    EXPECT_EQ(keysOf(documents),
              "320x568 320x693 375x667 375x812 390x844 393x852 414x736 414x896 428x926 430x932 ");
    // Seven widths, all rendered 2000 high; the window's own width first.
    ASSERT_EQ(log.sizes.size(), 7u);
    EXPECT_EQ(log.sizes[0].width, 390);
    for (CGSize s : log.sizes) EXPECT_EQ(s.height, 2000);
    EXPECT_EQ(resized.count, 7);
    // Sizes of one width share their document.
    EXPECT_TRUE(documents->objectForKey("320x568"_ns) == documents->objectForKey("320x693"_ns));
    EXPECT_TRUE(documents->objectForKey("414x736"_ns) == documents->objectForKey("414x896"_ns));
}

TEST(Resolutions, AWindowOfItsNaturalHeightGrowsOnlyForTallerSizes) {
    Screen screen;
    ResizeLog log;
    Ref<NSDictionary> documents =
        objc::send(screen.window(), UIWindow_KZT::sel::kzt_lightweightPropertiesFor_rootScrollElement, indexes(0, 9), static_cast<UIScrollView*>(nullptr));
    EXPECT_EQ(documents->count(), 10u);
    auto asked = [&](double w, double h) {
        for (CGSize s : log.sizes)
            if (s.width == w && s.height == h) return true;
        return false;
    };
    EXPECT_TRUE(asked(375, 844));  // index 3, 375 x 812, at the window's height
    EXPECT_TRUE(asked(390, 844));  // index 4
    EXPECT_TRUE(asked(428, 926));  // index 8, taller than the window
    EXPECT_EQ(log.sizes.front().width, 390);
}

TEST(Resolutions, AListKeepsItsFirstVisibleRowAtTheTopAtEverySize) {
    Screen screen;
    Ref<ListLikeView> list = objc::ref_cast<ListLikeView>(objc::init(ListLikeView::alloc(), UIView::sel::initWithFrame,
                                                                     CGRectMake(0, 0, 390, 844)));
    screen.root()->addSubview(list);
    Ref<NSDictionary> documents = objc::send(screen.window(), UIWindow_KZT::sel::kzt_lightweightPropertiesFor_rootScrollElement,
                                             indexes(2, 4), static_cast<UIScrollView*>(list.get()));
    EXPECT_EQ(documents->count(), 3u);
    // Once per rendering: 375 x 667 and 375 x 812 share one at the window's height.
    EXPECT_EQ(list->scrolledTo, (std::vector<std::string>{"row-3", "row-3"}));
    // A root that is no list is not scrolled; no resolutions leave the window alone.
    ResizeLog log;
    Ref<NSDictionary> none = objc::send(screen.window(), UIWindow_KZT::sel::kzt_lightweightPropertiesFor_rootScrollElement, NSArray::array(),
                                        static_cast<UIScrollView*>(list.get()));
    EXPECT_EQ(none->count(), 0u);
    EXPECT_TRUE(log.sizes.empty());
}

TEST(Resolutions, ATreeWithoutSelfDrawingViewsIsNotRedrawnIntoAContext) {
    Screen screen;
    int drawn = 0;
    UIWindow* window = screen.window();
    test_support::Replacement<bool(CGRect, bool)> replaced(UIView::class_(), UIView::sel::drawViewHierarchyInRect_afterScreenUpdates,
                                                            [&](UIView* v, CGRect r, bool after) {
                                                                if (v == window) ++drawn;
                                                                return replaced.prev()(v, UIView::sel::drawViewHierarchyInRect_afterScreenUpdates, r, after);
                                                            });
    Ref<NSDictionary> documents = objc::send(window, UIWindow_KZT::sel::kzt_lightweightPropertiesFor_rootScrollElement, indexes(0, 1),
                                             static_cast<UIScrollView*>(nullptr));
    EXPECT_EQ(documents->count(), 2u);
    EXPECT_EQ(drawn, 0);
}

// The walk marks every view for display, so that views that draw themselves draw at each size; a
// label back as it was, at the window's own size, keeps the image it showed: the next screenshot
// draws no text again. The screen then renders as it did before the walk.
TEST(Resolutions, LabelsBackAtTheirSizeKeepTheirImagesAfterTheWalk) {
    Screen screen;
    Ref<UILabel> fixed = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame, CGRectMake(10, 100, 200, 30)));
    fixed->setText("Fixed"_ns);
    Ref<UILabel> stretching = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 200, 390, 30)));
    stretching->setText("Stretching with the window"_ns);
    stretching->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    screen.root()->addSubview(fixed);
    screen.root()->addSubview(stretching);
    UIWindow* window = screen.window();
    CGRect frame = window->frame();
    CGSize size = frame.size;
    auto render = [&] {
        UIView::displayLayerTreeIfNeeded(window->layer());
        return CALayerRenderToImage(window->layer(), size, 1);
    };
    Ref<CGImage> before = render();
    Ref<objc_object> fixedImage(fixed->layer()->contents()), stretchingImage(stretching->layer()->contents());
    ASSERT_TRUE(fixedImage && stretchingImage);
    Ref<NSDictionary> documents = objc::send(window, UIWindow_KZT::sel::kzt_lightweightPropertiesFor_rootScrollElement, indexes(0, 9),
                                             static_cast<UIScrollView*>(nullptr));
    EXPECT_EQ(documents->count(), 10u);
    EXPECT_TRUE(fixed->layer()->needsDisplay() && stretching->layer()->needsDisplay()) << "the walk marks every view";
    // The capture puts the window back at its size once the documents are made.
    window->setFrame(frame);
    window->layoutIfNeeded();
    Ref<CGImage> after = render();
    EXPECT_EQ(fixed->layer()->contents(), fixedImage.get());
    EXPECT_EQ(stretching->layer()->contents(), stretchingImage.get());
    ASSERT_TRUE(before && after);
    size_t differing = 0;
    for (size_t y = 0; y < before->height(); ++y)
        for (size_t x = 0; x < before->width(); ++x) differing += before->pixel(x, y) != after->pixel(x, y);
    EXPECT_EQ(differing, 0u);
}

TEST(Resolutions, DocumentsAndTheFramesDocumentHaveTheirKeys) {
    dump_test::ScratchFolder folder;
    Screen screen;
    Ref<UIView> hidden = UIView::alloc()->initWithFrame(CGRectMake(1, 2, 3, 4));
    hidden->setHidden(true);
    screen.root()->addSubview(hidden);
    Ref<NSDictionary> documents = objc::send(screen.window(), UIWindow_KZT::sel::kzt_lightweightPropertiesFor_rootScrollElement, indexes(4, 4),
                                             static_cast<UIScrollView*>(nullptr));
    auto* bytes = objc::dyn<NSData>(documents->objectForKey("390x844"_ns));
    ASSERT_NE(bytes, nullptr);
    ASSERT_TRUE(bytes->writeToFile(NSStr(folder / "doc.json"), true));
    std::string keys = dump_test::pythonOnFile(folder / "doc.json", R"PY(
import json
d = json.load(open(FILE))
print(sorted(d.keys()), d['version'], d['classInformation'], d['topLevelGroups'], d['request'], len(d['topLevelPropertyDescriptions']) > 0)
)PY");
    EXPECT_EQ(keys, "['classInformation', 'request', 'topLevelGroups', 'topLevelPropertyDescriptions', 'version'] 2 [] {} {} True\n");

    Ref<NSDictionary> frames = objc::send(screen.window(), UIWindow_KZT::sel::kzt_frameAndBoundsProperties);
    EXPECT_EQ(objc::describe(frames->objectForKey("version"_ns)), "2");
    auto* records = objc::dyn<NSDictionary>(frames->objectForKey("topLevelPropertyDescriptions"_ns));
    ASSERT_NE(records, nullptr);
    // Every view of the tree has its entry, the hidden one too.
    std::string address = objc::pointerText(hidden.get());
    bool found = false;
    records->forEach([&](id key, id) { found = found || objc::describe(key).find(address) == 0; });
    EXPECT_TRUE(found) << address;
}

// The documents write the records as the library's serialiser makes them; a serialiser that replaced
// it is asked instead, and its records are what the documents hold.
TEST(Resolutions, AReplacedSerialiserGivesTheDocumentsTheirRecords) {
    Screen screen;
    auto document = [&] {
        Ref<NSDictionary> documents = objc::send(screen.window(), UIWindow_KZT::sel::kzt_lightweightPropertiesFor_rootScrollElement,
                                                 indexes(4, 4), static_cast<UIScrollView*>(nullptr));
        auto* bytes = objc::dyn<NSData>(documents->objectForKey("390x844"_ns));
        return bytes ? std::string(bytes->view()) : std::string();
    };
    std::string own = document();
    std::string frame = "\"" + objc::pointerText(screen.root()) + ".frame\":{\"fetchStatus\":4,\"propertyFormat\":";
    EXPECT_NE(own.find(frame), std::string::npos) << own.substr(0, 300);
    {
        using Serialize = Ref<NSDictionary>(NSDictionary*, id, Ref<NSError>*);
        test_support::Replacement<Serialize> replaced{
            objc::object_getClass(KZTSupplementaryDumper::class_()), KZTSupplementaryDumper::sel::serializeProperty_object_error,
            [](Class, NSDictionary* description, id, Ref<NSError>*) -> Ref<NSDictionary> {
                Ref<NSString> name(description->get<NSString>(KZTPropertyNameKey));
                if (name && name->isEqualToString("bounds")) return nil;  // no record
                return NSDictionary::dictionaryWithPairs({{"propertyName"_ns, name}, {"propertyValue"_ns, "v"_ns}});
            }};
        std::string replacedText = document();
        std::string root = objc::pointerText(screen.root());
        EXPECT_NE(replacedText.find("\"" + root + ".frame\":{\"propertyName\":\"frame\",\"propertyValue\":\"v\"}"),
                  std::string::npos)
            << replacedText.substr(0, 300);
        EXPECT_EQ(replacedText.find("\"" + root + ".bounds\""), std::string::npos);
        EXPECT_EQ(replacedText.find("fetchStatus"), std::string::npos);
    }
    EXPECT_EQ(document(), own);
}

TEST(Resolutions, TheTableAccessorAnswersZeroOutsideItsRange) {
    CGSize last = kzt_deviceResolutionSize(16);
    EXPECT_EQ(last.width, 1024);
    EXPECT_EQ(last.height, 1366);
    EXPECT_EQ(kzt_deviceResolutionSize(17).width, 0);
    EXPECT_EQ(kzt_deviceResolutionSize(-1).height, 0);
}
