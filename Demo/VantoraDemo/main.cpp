// VantoraDemo: a small app that shows what the capture library captures. It never calls the library:
// started with DYLD_INSERT_LIBRARIES naming it (and VANTORA_API_KEY and VANTORA_SERVER_URL), the app
// answers a runner on its own.
//
// A navigation controller whose first screen ("Demo") is a header (a drawn image, a label, a
// "Details" button that pushes the second screen, and a strip of colour tiles that scrolls sideways,
// shown from its third tile) above a scrolling list of rows taller than the screen; the second screen
// ("Details") shows a few labels. Accessibility identifiers: "demo_list", "demo_header_image",
// "demo_details_button", "demo_tiles", "demo_detail_label". The bundle carries a font
// (Fonts/DemoSans.ttf), which packages copy.
#include "CoreGraphics/CGContext.h"
#include "Host/UIApplicationMain.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"

namespace {

constexpr int kRows = 40;
constexpr double kRowHeight = 60;
// Rows start at this y whatever the header holds. The tile strip, the lowest header part, ends at
// 160 + 80 + 16 = 256, so 14 points stay free above the first row. A taller strip needs a larger
// value here, or the rows will cover it.
constexpr double kHeaderHeight = 270;
constexpr int kTiles = 12;
constexpr double kTileSide = 80;
constexpr double kTileSpacing = 10;
constexpr double kMargin = 16;
constexpr unsigned long kFill = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

// The label gets no autoresizing mask, so it keeps the width it is given here even when its
// superview grows or shrinks later.
Ref<UILabel> makeLabel(CGRect frame, const Ref<NSString>& text, double size) {
    Ref<UILabel> label = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame, frame));
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(size));
    return label;
}

// A badge drawn in code: two bands and a square.
Ref<UIImage> headerImage() {
    // Makes a new bitmap context current. The setFill and UIRectFill calls below draw into
    // whichever context is current, so they have to stay between this call and
    // UIGraphicsEndImageContext. At scale 2 the 64 by 64 points become 128 by 128 pixels.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(64, 64), false, 2);
    UIColor::colorWithRed(0.16, 0.38, 0.73, 1)->setFill();
    UIRectFill(CGRectMake(0, 0, 64, 32));
    UIColor::colorWithRed(0.93, 0.55, 0.13, 1)->setFill();
    UIRectFill(CGRectMake(0, 32, 64, 32));
    UIColor::whiteColor()->setFill();
    // The square runs from 20 to 44 on both axes and so straddles the line between the bands at y
    // 32. It is painted last because each fill covers what lies under it.
    UIRectFill(CGRectMake(20, 20, 24, 24));
    // The image has to be taken before the context is ended, since afterwards this context is no
    // longer the current one.
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

// Created by UIApplicationMain from the class name given in main. It holds no state and makes no
// window, as the scene delegate does that when a scene connects.
class DemoAppDelegate : public UIResponder {
    OBJC_CLASS(DemoAppDelegate, UIResponder)
};

class DemoSceneDelegate : public UIResponder {
    OBJC_CLASS(DemoSceneDelegate, UIResponder)

private:
    // Keeps the window alive once the local reference in scene_willConnectToSession_options has
    // gone. It is null until a scene connects, and is also reached through the `window` and
    // `setWindow:` messages.
    Ref<UIWindow> window_;
};

// The first screen: the header and the list.
class DemoListViewController : public UIViewController {
    OBJC_CLASS(DemoListViewController, UIViewController)

private:
    // UICollectionView does not retain its data source, so this reference keeps the source alive
    // as long as the screen. Without it the source would be released at the end of viewDidLoad and
    // the strip would have nothing to ask for tiles.
    Ref<NSObject> tiles_;  // the strip's data source
};

// The strip's tiles: squares of colour, each with its number.
class DemoTilesSource : public NSObject {
    // Holds no state: the count comes from kTiles and each colour from the index path, so one
    // object can answer any number of requests in any order.
    OBJC_CLASS(DemoTilesSource, NSObject)
};

// The second screen.
class DemoDetailViewController : public UIViewController {
    OBJC_CLASS(DemoDetailViewController, UIViewController)
};

namespace {
// The first two are the getter and setter of the `window` property that UIKit's window scene
// delegate protocol declares. The third both registers showDetails and serves as the button's
// action, so the two can't drift apart.
const objc::Sel<Ref<NSObject>()> kWindow{"window"};
const objc::Sel<void(id)> kSetWindow{"setWindow:"};
const objc::Sel<void(id)> kShowDetails{"showDetails:"};
}  // namespace

struct DemoAppDelegate::Impl {
    // Returning true lets the launch go on. Nothing is built here.
    static bool application_didFinishLaunchingWithOptions(DemoAppDelegate*, id, NSDictionary*) { return true; }
};

OBJC_IMPLEMENTATION(DemoAppDelegate) {
    objc::methods(cls, {
        objc::method<&Impl::application_didFinishLaunchingWithOptions>(
            UIApplicationDelegateSels::application_didFinishLaunchingWithOptions),
    });
}

struct DemoSceneDelegate::Impl {
    static Ref<NSObject> window(DemoSceneDelegate* self) { return Ref<NSObject>(self->window_.get()); }
    static void setWindow(DemoSceneDelegate* self, id window) { self->window_ = objc::dyn<UIWindow>(window); }
    static void scene_willConnectToSession_options(DemoSceneDelegate* self, id scene, id, id) {
        // The scene arrives as a plain id and is cast without a check, so the app's scene
        // configuration must supply a UIWindowScene.
        Ref<UIWindow> window = UIWindow::alloc()->initWithWindowScene(static_cast<UIWindowScene*>(scene));
        window->setBackgroundColor(UIColor::whiteColor());
        Ref<UIViewController> list = objc::ref_cast<UIViewController>(DemoListViewController::new_());
        // The list screen has to sit inside a navigation controller, because showDetails pushes
        // onto the one that encloses it and does nothing when there is none.
        Ref<UINavigationController> navigation = objc::ref_cast<UINavigationController>(
            objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController, list.get()));
        window->setRootViewController(navigation);
        self->window_ = window;
        // A new window is hidden. It is shown last, when its root view controller is already in
        // place.
        window->makeKeyAndVisible();
    }
};

OBJC_IMPLEMENTATION(DemoSceneDelegate) {
    objc::methods(cls, {
        objc::method<&Impl::window>(kWindow),
        objc::method<&Impl::setWindow>(kSetWindow),
        objc::method<&Impl::scene_willConnectToSession_options>(UISceneDelegateSels::scene_willConnectToSession_options),
    });
}

struct DemoListViewController::Impl {
    // Builds the whole screen once, from the root view's width at load time. When that width
    // changes later, only the list and the row backgrounds follow, through their autoresizing
    // masks; labels, button and strip keep their frames.
    static void viewDidLoad(DemoListViewController* self) {
        objc::sendSuper(self, DemoListViewController::class_(), UIViewController::sel::viewDidLoad);
        self->setTitle("Demo"_ns);
        UIView* root = self->view();
        root->setBackgroundColor(UIColor::whiteColor());
        CGRect bounds = root->bounds();

        Ref<UIScrollView> list = objc::ref_cast<UIScrollView>(objc::init(UIScrollView::alloc(), UIView::sel::initWithFrame, bounds));
        list->setAutoresizingMask(kFill);
        list->setAccessibilityIdentifier("demo_list"_ns);
        double width = bounds.size.width;

        Ref<UIImage> badge = headerImage();
        Ref<UIImageView> image = objc::ref_cast<UIImageView>(objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage, badge.get()));
        image->setFrame(CGRectMake(kMargin, kMargin, 64, 64));
        image->setAccessibilityIdentifier("demo_header_image"_ns);
        list->addSubview(image);

        // The x of 96 is the 16-point margin, the 64-point image and a 16-point gap. With a root
        // 390 points wide the text gets 390 - 96 - 16 = 278 points.
        Ref<UILabel> heading = makeLabel(CGRectMake(96, kMargin, width - 96 - kMargin, 30), "Vantora demo"_ns, 22);
        list->addSubview(heading);
        Ref<UILabel> subtitle =
            makeLabel(CGRectMake(96, kMargin + 34, width - 96 - kMargin, 24), "A list taller than the screen"_ns, 14);
        subtitle->setTextColor(UIColor::darkGrayColor());
        list->addSubview(subtitle);

        Ref<UIButton> details = UIButton::buttonWithType(UIButtonTypeSystem);
        details->setFrame(CGRectMake(kMargin, 100, 140, 44));
        details->setTitle("Details"_ns, UIControlStateNormal);
        details->setAccessibilityIdentifier("demo_details_button"_ns);
        // A control does not retain its target, so the button makes no ownership cycle with this
        // controller. The action is sent as a message and needs showDetails to be registered in
        // the method table below.
        details->addTarget(self, kShowDetails.sel(), UIControlEventTouchUpInside);
        list->addSubview(details);

        Ref<UICollectionViewFlowLayout> strip = UICollectionViewFlowLayout::make();
        strip->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
        strip->setItemSize(CGSizeMake(kTileSide, kTileSide));
        // In a layout that scrolls sideways a "line" is a column, so line spacing is the gap
        // between neighbouring tiles. The strip is 96 points high and a tile 80, so each column
        // holds one tile.
        strip->setMinimumLineSpacing(kTileSpacing);
        Ref<UICollectionView> tiles = UICollectionView::make(CGRectMake(0, 160, width, kTileSide + 16), strip.get());
        tiles->setAccessibilityIdentifier("demo_tiles"_ns);
        tiles->setBackgroundColor(UIColor::whiteColor());
        // The identifier must match the one DemoTilesSource dequeues, and must be registered
        // before the first layout asks for a cell; UIKit raises an exception for an unknown
        // identifier.
        tiles->registerClassForCell(UICollectionViewCell::class_(), "tile"_ns);
        self->tiles_ = objc::ref_cast<NSObject>(DemoTilesSource::new_());
        tiles->setDataSource(self->tiles_.get());
        list->addSubview(tiles);
        // Runs the layout now, so that the strip has asked its source for the tiles and knows its
        // content size before the offset below is set.
        tiles->layoutIfNeeded();
        // Two tiles with their gaps are 2 * (80 + 10) = 180 points, which puts the third tile at
        // the left edge.
        tiles->setContentOffset(CGPointMake(2 * (kTileSide + kTileSpacing), 0));

        // All 40 rows are plain views made up front, with no reuse as in a table view, so the full
        // list is in the view tree even while most of it is off screen. For i = 1 the row lies at
        // y 270 + 60 = 330 and reads "Row 2".
        for (int i = 0; i < kRows; ++i) {
            double y = kHeaderHeight + i * kRowHeight;
            Ref<UIView> row = UIView::alloc()->initWithFrame(CGRectMake(0, y, width, kRowHeight));
            row->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            row->setBackgroundColor(i % 2 ? UIColor::whiteColor() : UIColor::colorWithRed(0.95, 0.96, 0.98, 1));
            Ref<UILabel> text = makeLabel(CGRectMake(kMargin, 8, width - 2 * kMargin, 24),
                                          NSString::stringWithFormat("Row %d", i + 1), 17);
            row->addSubview(text);
            Ref<UILabel> detail = makeLabel(CGRectMake(kMargin, 32, width - 2 * kMargin, 20),
                                            NSString::stringWithFormat("Item %d of %d", i + 1, kRows), 12);
            detail->setTextColor(UIColor::grayColor());
            row->addSubview(detail);
            list->addSubview(row);
        }
        // A scroll view does not work out its content size from subviews placed by frame. The
        // height is 270 + 40 * 60 = 2670 points, the bottom of the last row; any change to the
        // rows must keep this sum in step.
        list->setContentSize(CGSizeMake(width, kHeaderHeight + kRows * kRowHeight));
        root->addSubview(list);
    }
    // Each tap makes a new detail screen. The push is not animated, and the sender argument is
    // ignored.
    static void showDetails(DemoListViewController* self, id) {
        Ref<UIViewController> next = objc::ref_cast<UIViewController>(DemoDetailViewController::new_());
        if (UINavigationController* navigation = self->navigationController()) navigation->pushViewController(next, false);
    }
};

OBJC_IMPLEMENTATION(DemoListViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::showDetails>(kShowDetails),
    });
}

struct DemoDetailViewController::Impl {
    static void viewDidLoad(DemoDetailViewController* self) {
        objc::sendSuper(self, DemoDetailViewController::class_(), UIViewController::sel::viewDidLoad);
        self->setTitle("Details"_ns);
        UIView* root = self->view();
        root->setBackgroundColor(UIColor::whiteColor());
        double width = root->bounds().size.width;
        // Both labels sit directly in the root view at fixed heights, 120 to 150 and 160 to 184,
        // with widths taken from the root at load time.
        Ref<UILabel> label = makeLabel(CGRectMake(kMargin, 120, width - 2 * kMargin, 30), "The second screen"_ns, 20);
        label->setAccessibilityIdentifier("demo_detail_label"_ns);
        root->addSubview(label);
        Ref<UILabel> note = makeLabel(CGRectMake(kMargin, 160, width - 2 * kMargin, 24), "Pushed by the Details button"_ns, 14);
        root->addSubview(note);
    }
};

struct DemoTilesSource::Impl {
    // The section argument is ignored. The strip has the one section a collection view has by
    // default, so this is also the total number of tiles.
    static long items(DemoTilesSource*, UICollectionView*, long) { return kTiles; }
    static Ref<UICollectionViewCell> cell(DemoTilesSource*, UICollectionView* view, NSIndexPath* path) {
        // The cell may be one that showed another tile before, so its colour is set on every
        // request and not just when it is new.
        Ref<UICollectionViewCell> tile = view->dequeueReusableCell("tile"_ns, path);
        // The cast keeps this from being an integer division, which would give 0 for every tile.
        // Hue goes from 0 to 11/12: tile 0 is (0.2, 0.5, 0.8), a blue, tile 6 is an even grey of
        // 0.5, and tile 11 is (0.75, 0.5, 0.25), an orange.
        double hue = static_cast<double>(path->rowValue()) / kTiles;
        tile->contentView()->setBackgroundColor(UIColor::colorWithRed(0.2 + 0.6 * hue, 0.5, 0.8 - 0.6 * hue, 1));
        return tile;
    }
};

OBJC_IMPLEMENTATION(DemoTilesSource) {
    objc::methods(cls, {
        objc::method<&Impl::items>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::cell>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
    });
}

OBJC_IMPLEMENTATION(DemoDetailViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}

// The null principal class selects UIApplication itself. The delegate is looked up by name at run
// time, so this string must change together with the class name.
int main(int argc, char** argv) { return UIApplicationMain(argc, argv, nullptr, "DemoAppDelegate"_ns); }
