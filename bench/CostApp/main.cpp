// The app whose cost the library benchmark compares: launched by UIApplicationMain from its app
// folder (VantoraCostApp.app), once as it is and once with the library inserted through
// DYLD_INSERT_LIBRARIES. Once launched it runs its rounds, prints one line per round on standard
// output and terminates.
//
// A round: 100 containers in the window, and 10,000 views in them, a quarter each of plain views,
// labels with text, buttons with titles and image views with images. Steps, each timed: create the
// views, add them to the window, lay the window out, release them. After the round the app posts
// the capture library's dump notification once (to a dumper of its own, as the library's
// supplementary dumper would) and times the post. Times are the main thread's processor time. The
// heap in use is read at the round's start, after each step, and at its end; the default centre's
// observer count at its peak; and the views a round makes (containers included).
//
//   round <n> create <ns> add <ns> layout <ns> release <ns> dump <ns> heap_start <B> heap_peak <B>
//         heap_end <B> observers_start <n> observers_peak <n> views <n>       (one line)
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/NSNotification.h"
#include "Foundation/NSString.h"
#include "Host/UIApplicationMain.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace {

constexpr int kContainers = 100;
constexpr int kViewsPerContainer = 100;
constexpr int kDefaultRounds = 5;

size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

size_t observerCount() { return NSNotificationCenter::defaultCenter()->observerCount(); }

// The main thread's processor time: what the steps cost, whatever else the machine runs.
struct Stopwatch {
    static long long now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1000000000LL + t.tv_nsec;
    }
    long long start = now();
    long long lap() {
        long long t = now(), elapsed = t - start;
        start = t;
        return elapsed;
    }
};

// A few small images, drawn once and shared by the image views and buttons.
std::vector<Ref<UIImage>> makeImages() {
    std::vector<Ref<UIImage>> images;
    Ref<UIColor> colors[] = {UIColor::redColor(), UIColor::greenColor(), UIColor::blueColor(), UIColor::blackColor()};
    for (const Ref<UIColor>& color : colors) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(16, 16), NO, 2);
        color->setFill();
        UIRectFill(CGRectMake(0, 0, 16, 16));
        images.push_back(UIGraphicsGetImageFromCurrentImageContext());
        UIGraphicsEndImageContext();
    }
    return images;
}

Ref<UIView> makeView(int index, const std::vector<Ref<UIImage>>& images) {
    CGRect frame = CGRectMake((index % 10) * 30, (index / 10 % 10) * 30, 28, 28);
    Ref<NSString> text = NSString::stringWithFormat("Item %d", index);
    switch (index % 4) {
        case 0:
            return UIView::alloc()->initWithFrame(frame);
        case 1: {
            Ref<UILabel> label = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(frame));
            label->setText(text);
            return label;
        }
        case 2: {
            Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
            button->setFrame(frame);
            button->setTitle(text, UIControlStateNormal);
            return button;
        }
        default: {
            Ref<UIImageView> imageView = UIImageView::alloc()->initWithImage(images[index % images.size()]);
            imageView->setFrame(frame);
            return imageView;
        }
    }
}

// Stands for the capture library's supplementary dumper: answers serialize: by counting.
class CostAppDumper : public NSObject {
    OBJC_CLASS(CostAppDumper, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void(id)> serialize{"serialize:"};
    };

private:
    long received_ = 0;
};

struct CostAppDumper::Impl {
    static void serialize(CostAppDumper* self, id) { ++self->received_; }
};

OBJC_IMPLEMENTATION(CostAppDumper) {
    objc::methods(cls, {
        OBJC_METHOD(serialize),
    });
}

void runRound(int round, UIWindow* window, const std::vector<Ref<UIImage>>& images, CostAppDumper* dumper) {
    size_t heapStart = heapInUse(), observersStart = observerCount();

    Stopwatch watch;
    std::vector<Ref<UIView>> containers, views;
    containers.reserve(kContainers);
    views.reserve(kContainers * kViewsPerContainer);
    for (int c = 0; c < kContainers; ++c)
        containers.push_back(UIView::alloc()->initWithFrame(CGRectMake(0, c * 4, 300, 300)));
    for (int i = 0; i < kContainers * kViewsPerContainer; ++i) views.push_back(makeView(i, images));
    long long create = watch.lap();

    for (auto& container : containers) window->addSubview(container);
    for (size_t i = 0; i < views.size(); ++i) containers[i / kViewsPerContainer]->addSubview(views[i]);
    long long add = watch.lap();
    size_t heapPeak = heapInUse(), observersPeak = observerCount();

    watch.lap();
    window->setNeedsLayout();
    window->layoutIfNeeded();
    long long layout = watch.lap();
    heapPeak = std::max(heapPeak, heapInUse());

    watch.lap();
    for (auto& container : containers) container->removeFromSuperview();
    containers.clear();
    views.clear();
    long long release = watch.lap();

    NSNotificationCenter::defaultCenter()->postNotificationName("KZTDumpTriggeredNotification"_ns, dumper);
    long long dump = watch.lap();

    std::printf("round %d create %lld add %lld layout %lld release %lld dump %lld heap_start %zu heap_peak %zu "
                "heap_end %zu observers_start %zu observers_peak %zu views %d\n",
                round, create, add, layout, release, dump, heapStart, heapPeak, heapInUse(), observersStart,
                observersPeak, kContainers * (kViewsPerContainer + 1));
    std::fflush(stdout);
}

int roundsWanted() {
    const char* text = std::getenv("VANTORA_COST_ROUNDS");
    int rounds = text ? std::atoi(text) : kDefaultRounds;
    return rounds > 0 ? rounds : kDefaultRounds;
}

}  // namespace

class CostAppDelegate : public UIResponder {
    OBJC_CLASS(CostAppDelegate, UIResponder)
};

struct CostAppDelegate::Impl {
    static bool application_didFinishLaunchingWithOptions(CostAppDelegate*, id, NSDictionary*) {
        Ref<UIWindow> window = objc::ref_cast<UIWindow>(UIWindow::alloc()->initWithFrame(UIScreen::mainScreen()->bounds()));
        window->makeKeyAndVisible();
        std::vector<Ref<UIImage>> images = makeImages();
        Ref<CostAppDumper> dumper = CostAppDumper::new_();
        for (int round = 1, rounds = roundsWanted(); round <= rounds; ++round) runRound(round, window, images, dumper);
        host::terminateApplication();
        return true;
    }
};

OBJC_IMPLEMENTATION(CostAppDelegate) {
    objc::methods(cls, {
        objc::method<&Impl::application_didFinishLaunchingWithOptions>(
            UIApplicationDelegateSels::application_didFinishLaunchingWithOptions),
    });
}

int main(int argc, char** argv) { return UIApplicationMain(argc, argv, nullptr, "CostAppDelegate"_ns); }
