/*
 * Shows a screen inside a navigation controller on a chosen device and reads back its table, cells
 * and pixels. The constructor lays out an empty root controller, then pushes the screen over it
 * and lays out again. Pixel reads share one rendered image, which scrollTo drops.
 */
#include "TableScreensSupport.h"

#include "UIKit/UIScreen.h"

namespace test_support {

ShownTableScreen::ShownTableScreen(const std::string& menuTitle, const char* device)
    : ShownTableScreen(menuItem(menuTitle).titledScreen(), device) {}

ShownTableScreen::ShownTableScreen(Ref<UIViewController> made, const char* device)
    : harness(*host::knownDeviceProfile(device)), screen(std::move(made)) {
    Ref<UIViewController> menu = UIViewController::new_();
    navigation = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController, menu.get());
    harness.showViewController(navigation.get());
    harness.layout();
    navigation->pushViewController(screen.get(), false);
    harness.layout();
}

UITableView* ShownTableScreen::table() const {
    // A TableViewController is asked for its table; with another kind of screen the view itself
    // has to be the table.
    if (auto* base = objc::dyn<TableViewController>(screen.get())) {
        Ref<UITableView> t = base->tableView();
        return t.get();  // kept by the screen
    }
    return objc::dyn<UITableView>(screen->view());
}

UITableViewCell* ShownTableScreen::cell(long row, long section) const { return table()->cellForRowAtIndexPath(IP(row, section)); }

std::string ShownTableScreen::text(long row, long section) const {
    UITableViewCell* c = cell(row, section);
    UILabel* label = c ? c->textLabel() : nullptr;
    Ref<NSString> t = label ? label->text() : nullptr;
    return t ? t->utf8() : std::string();
}

void ShownTableScreen::scrollTo(CGFloat y) {
    objc::send(table(), UIScrollView::sel::setContentOffset, CGPointMake(0, y));
    harness.layout();
    // The kept image shows the old offset, so the next pixel read has to render again.
    image_ = nullptr;
}

CGPixelRGBA ShownTableScreen::pixel(CGPoint p) const {
    if (!image_) image_ = harness.render();
    // Points become image pixels by the scale: at scale 3, x = 10.5 gives 31.5, which is cut to
    // column 31.
    CGFloat scale = UIScreen::mainScreen()->scale();
    return CGImageGetPixelRGBA(image_, size_t(p.x * scale), size_t(p.y * scale));
}

}  // namespace test_support
