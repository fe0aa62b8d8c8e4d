// Pickers on a screen: the precedence of a row's content (a table over delegates that answer
// different messages), the rows asked for (only those in view), selection by taps, and the date
// picker's count-down wheels.
#include "ControlsTestSupport.h"

#include <set>

#include "CoreGraphics/CGRecordingContext.h"
#include "support/TestNames.h"

using namespace controls_test;

namespace {

using PS = UIPickerView::sel;

// What the delegates heard, by the test that runs.
std::set<long>& rowsAsked() {
    static std::set<long> s;
    return s;
}
std::vector<std::string>& selections() {
    static std::vector<std::string> v;
    return v;
}

// A view a delegate gives for a row.
class KZTPickerRowView : public UIView {
    OBJC_CLASS(KZTPickerRowView, UIView)
};

// A picker that draws a mark of its own besides the band.
class KZTMarkedPicker : public UIPickerView {
    OBJC_CLASS(KZTMarkedPicker, UIPickerView)
};

}  // namespace

OBJC_IMPLEMENTATION(KZTPickerRowView) {}
OBJC_IMPLEMENTATION(KZTMarkedPicker) {
    objc::addMethod(cls, UIView::sel::drawRect, [](KZTMarkedPicker* self, CGRect rect) {
        objc::sendSuper(self, KZTMarkedPicker::class_(), UIView::sel::drawRect, rect);
        UIColor::redColor()->setFill();
        UIRectFill(CGRectMake(0, 0, 10, 10));
    });
}

namespace {

enum Answers : unsigned {
    Title = 1,
    Attributed = 2,
    AttributedNil = 4,
    View = 8,
    ViewNil = 16,
};

// A data source and delegate class that answers the messages of `answers` (one class per set).
Class delegateClass(unsigned answers) {
    std::string name = "KZTPickerDelegate" + std::to_string(answers);
    if (Class existing = objc::objc_getClass(name)) return existing;
    Class cls = objc::objc_allocateClassPair(NSObject::class_(), name);
    objc::addMethod(cls, PS::numberOfComponentsInPickerView, [](NSObject*, UIPickerView*) { return 1L; });
    objc::addMethod(cls, PS::pickerView_numberOfRowsInComponent, [](NSObject*, UIPickerView*, long) { return 100L; });
    objc::addMethod(cls, PS::pickerView_didSelectRow_inComponent, [](NSObject*, UIPickerView*, long row, long c) {
        selections().push_back(std::to_string(row) + "/" + std::to_string(c));
    });
    if (answers & Title)
        objc::addMethod(cls, PS::pickerView_titleForRow_forComponent, [](NSObject*, UIPickerView*, long row, long) {
            rowsAsked().insert(row);
            return NSString::stringWithFormat("Row %ld", row);
        });
    if (answers & (Attributed | AttributedNil)) {
        bool nil = answers & AttributedNil;
        objc::addMethod(cls, PS::pickerView_attributedTitleForRow_forComponent,
                        [nil](NSObject*, UIPickerView*, long row, long) -> Ref<NSAttributedString> {
                            rowsAsked().insert(row);
                            if (nil) return nullptr;
                            Ref<NSDictionary> attrs = NSDictionary::dictionaryWithPairs(
                                {{NSForegroundColorAttributeName, UIColor::redColor()},
                                 {NSFontAttributeName, UIFont::boldSystemFontOfSize(28)}});
                            return NSAttributedString::attributedString(NSString::stringWithFormat("Attr %ld", row), attrs);
                        });
    }
    if (answers & (View | ViewNil)) {
        bool nil = answers & ViewNil;
        objc::addMethod(cls, PS::pickerView_viewForRow_forComponent_reusingView,
                        [nil](NSObject*, UIPickerView*, long row, long, UIView* reusing) -> Ref<UIView> {
                            rowsAsked().insert(row);
                            if (nil) return nullptr;
                            if (reusing && objc::isKindOf(reusing, KZTPickerRowView::class_())) return Ref<UIView>(reusing);
                            Ref<UIView> v = KZTPickerRowView::alloc()->initWithFrame(CGRectMake(0, 0, 60, 24));
                            v->setBackgroundColor(UIColor::greenColor());
                            return v;
                        });
    }
    objc::objc_registerClassPair(cls);
    return cls;
}

struct PrecedenceCase {
    const char* what;
    unsigned answers;
    const char* contentClass;  // of the selected row's view
    const char* text;          // the label's text, "" for a view
    int r, g, b;               // a pixel of the selected row's content
};

const PrecedenceCase kPrecedenceCases[] = {
    {"a title alone shows in a label", Title, "UILabel", "Row 10", -1, -1, -1},
    {"an attributed title wins over a title", Title | Attributed, "UILabel", "Attr 10", 255, 0, 0},
    {"a view wins over both titles", Title | Attributed | View, "KZTPickerRowView", "", 0, 255, 0},
    {"a nil attributed title falls back to the title", Title | AttributedNil, "UILabel", "Row 10", -1, -1, -1},
    {"a nil view falls back to the attributed title", Attributed | ViewNil, "UILabel", "Attr 10", 255, 0, 0},
};

class PickerRowContent : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(PickerRowContent, FollowsThePrecedence) {
    const PrecedenceCase& c = GetParam();
    Screen screen;
    rowsAsked().clear();
    Ref<NSObject> delegate = ref_cast<NSObject>(objc::newInstance(delegateClass(c.answers)));
    Ref<UIPickerView> picker = ref_cast<UIPickerView>(UIPickerView::alloc()->initWithFrame(CGRectZero));
    picker->setDataSource(delegate);
    picker->setDelegate(delegate);
    picker->selectRow(10, 0);
    screen.place(picker, CGRectMake(0, 100, 320, 216));
    UIView* row = picker->viewForRow(10, 0);
    ASSERT_TRUE(row);
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(row)), c.contentClass);
    if (auto* label = objc::dyn<UILabel>(row)) {
        EXPECT_EQ(text(label->text()), c.text);
    }
    if (c.r >= 0) {
        CGRect f = row->convertRectToView(row->bounds(), nullptr);
        auto match = [&](CGPixelRGBA p) { return near(p, c.r, c.g, c.b, 30); };
        EXPECT_GT(countPixels(screen, f, match), 20) << "the content's colour shows in the selected row";
    }
    EXPECT_EQ(rowsAsked(), (std::set<long>{7, 8, 9, 10, 11, 12, 13})) << "only the rows in view are asked for";
}

INSTANTIATE_TEST_SUITE_P(Table, PickerRowContent, ::testing::ValuesIn(kPrecedenceCases), test_support::NameFromWhat());

// A picker of 100 titled rows whose delegate logs its selections (cleared), placed on the screen at
// 320 x 216 from y 100 after selecting `startRow`.
Ref<UIPickerView> placeTitledPicker(Screen& screen, Ref<NSObject>& delegate, long startRow = 0) {
    selections().clear();
    delegate = ref_cast<NSObject>(objc::newInstance(delegateClass(Title)));
    Ref<UIPickerView> picker = ref_cast<UIPickerView>(UIPickerView::alloc()->initWithFrame(CGRectZero));
    picker->setDataSource(delegate);
    picker->setDelegate(delegate);
    if (startRow) picker->selectRow(startRow, 0);
    screen.place(picker, CGRectMake(0, 100, 320, 216));
    return picker;
}

TEST(Picker, ATapSelectsARowAndTellsTheDelegate) {
    Screen screen;
    Ref<NSObject> delegate;
    Ref<UIPickerView> picker = placeTitledPicker(screen, delegate);
    EXPECT_EQ(picker->numberOfComponents(), 1);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 100);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // Two rows below the selection: 108 + 2 * 32 points from the picker's top.
    screen.harness.window()->tapAtPoint(CGPointMake(160, 100 + 108 + 64));
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(selections(), std::vector<std::string>{"2/0"});
    picker->selectRow(50, 0);
    EXPECT_EQ(selections().size(), 1u) << "selecting in code tells nobody";
    EXPECT_EQ(picker->selectedRowInComponent(0), 50);
}

// A touch that moves turns the wheel it began on by the distance it moved and settles on the
// nearest row; one that stays within a few points is a tap on the row under its end. The picker
// (320 x 216 at y 100, 32-point rows, the selection's row centred at y 208) starts on row 50 of 100.
struct DragCase {
    const char* what;
    long startRow;
    CGPoint from, to;                     // window points
    long selected;                        // the row afterwards
    std::vector<std::string> heard;       // what the delegate heard
};

const DragCase kDragCases[] = {
    {"a drag up by two rows turns to later rows", 50, {160, 208}, {160, 144}, 52, {"52/0"}},
    {"a drag down by two rows turns to earlier rows", 50, {160, 208}, {160, 272}, 48, {"48/0"}},
    {"a drag ending over another row still turns by its distance", 50, {160, 264}, {160, 200}, 52, {"52/0"}},
    {"a drag settles on the nearest row", 50, {160, 250}, {160, 160}, 53, {"53/0"}},
    {"a drag of less than half a row settles back and tells nobody", 50, {160, 208}, {160, 194}, 50, {}},
    {"a sideways drag turns nothing", 50, {160, 208}, {40, 210}, 50, {}},
    {"a drag beyond the last row stops there", 97, {160, 300}, {160, 110}, 99, {"99/0"}},
    {"a drag beyond the first row stops there", 2, {160, 110}, {160, 300}, 0, {"0/0"}},
    {"a touch that wobbles a little is a tap where it ends", 50, {160, 270}, {163, 275}, 52, {"52/0"}},
};

class PickerDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(PickerDrag, TurnsTheWheelByItsDistance) {
    const DragCase& c = GetParam();
    Screen screen;
    Ref<NSObject> delegate;
    Ref<UIPickerView> picker = placeTitledPicker(screen, delegate, c.startRow);
    screen.harness.window()->dragFromPoint(c.from, c.to, 8);
    EXPECT_EQ(picker->selectedRowInComponent(0), c.selected);
    EXPECT_EQ(selections(), c.heard);
    UIView* shown = picker->viewForRow(c.selected, 0);
    ASSERT_TRUE(shown);
    CGRect f = shown->convertRectToView(shown->bounds(), picker);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(f), 108) << "the selected row is shown in the band";
}

INSTANTIATE_TEST_SUITE_P(Table, PickerDrag, ::testing::ValuesIn(kDragCases), test_support::NameFromWhat());

// A drag that begins on one wheel and ends over another turns the wheel it began on.
TEST(Picker, ADragTurnsTheWheelItBeganOn) {
    Screen screen;
    Ref<UIDatePicker> dp = ref_cast<UIDatePicker>(UIDatePicker::alloc()->initWithFrame(CGRectZero));
    dp->setDatePickerMode(UIDatePickerModeCountDownTimer);
    dp->setCountDownDuration(3 * 3600 + 15 * 60);
    screen.place(dp, CGRectMake(0, 100, 320, 216));
    UIPickerView* wheels = dp->pickerView();
    ASSERT_TRUE(wheels);
    CGRect hourColumn = wheels->viewForRow(3, 0)->superviewValue()->frame();
    CGRect minuteColumn = wheels->viewForRow(15, 1)->superviewValue()->frame();
    // Up by one row, from the minute wheel to the hour wheel.
    screen.harness.window()->dragFromPoint(CGPointMake(CGRectGetMidX(minuteColumn), 208),
                                           CGPointMake(CGRectGetMidX(hourColumn), 176), 8);
    EXPECT_EQ(wheels->selectedRowInComponent(0), 3);
    EXPECT_EQ(dp->countDownDuration(), 3 * 3600 + 16 * 60);
}

// A picker's backing store holds the rows of its selection band, shared by pickers of the same
// size; the screen renders as it does with whole images, also where a picker lies a fraction of a
// pixel off. A picker that draws more keeps a whole image.
TEST(Picker, BackingStoreHoldsTheBandsRowsAndRendersAsTheWholeImage) {
    Screen screen;
    Ref<NSObject> delegate = ref_cast<NSObject>(objc::newInstance(delegateClass(Title)));
    auto make = [&](Class cls, CGRect frame) {
        Ref<UIPickerView> picker = ref_cast<UIPickerView>(objc::newInstance(cls));
        picker = ref_cast<UIPickerView>(objc::send(picker.get(), UIView::sel::initWithFrame, CGRectZero));
        picker->setDataSource(delegate);
        picker->setDelegate(delegate);
        picker->selectRow(10, 0);
        return screen.place(picker, frame);
    };
    UIPickerView* pickers[] = {
        make(UIPickerView::class_(), CGRectMake(0, 20.25, 320, 150.3)),
        make(UIPickerView::class_(), CGRectMake(0, 170.55, 320, 150.3)),  // the same size
        make(UIPickerView::class_(), CGRectMake(10, 330, 300, 110)),
        make(KZTMarkedPicker::class_(), CGRectMake(0, 445, 320, 120)),
    };
    Ref<CGImage> contents[4];
    for (int i = 0; i < 4; ++i) contents[i] = objc::dyn<CGImage>(pickers[i]->layer()->contents());
    ASSERT_TRUE(contents[0] && contents[1] && contents[2] && contents[3]);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CGImageWindowPlacement placement;
        ASSERT_TRUE(CGImageGetWindowPlacement(contents[i], &placement));
        CGRect bounds = pickers[i]->bounds();
        EXPECT_EQ(placement.fullWidth, size_t(std::ceil(bounds.size.width * screen.scale())));
        EXPECT_EQ(placement.fullHeight, size_t(std::ceil(bounds.size.height * screen.scale())));
        EXPECT_EQ(contents[i]->width(), placement.fullWidth);
        EXPECT_LT(contents[i]->height(), placement.fullHeight / 2);
        // The band (32 points, centred) and 8 pixels on either side.
        EXPECT_LE(placement.y, size_t((bounds.size.height / 2 - 16) * screen.scale()) - 8);
        EXPECT_GE(placement.y + contents[i]->height(), size_t((bounds.size.height / 2 + 16) * screen.scale()) + 8);
        // The window stands for what the picker draws into a whole image.
        UIGraphicsBeginImageContextWithOptions(bounds.size, NO, screen.scale());
        objc::send(pickers[i], UIView::sel::drawRect, bounds);
        Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        Ref<CGImage> whole = CGImageCreateFromWindow(contents[i]);
        ASSERT_TRUE(drawn && whole);
        Ref<CGImage> expected = drawn->CGImage();
        ASSERT_EQ(whole->width(), expected->width());
        ASSERT_EQ(whole->height(), expected->height());
        size_t differing = 0;
        for (size_t y = 0; y < whole->height(); ++y)
            for (size_t x = 0; x < whole->width(); ++x) differing += whole->pixel(x, y) != expected->pixel(x, y);
        EXPECT_EQ(differing, 0u);
    }
    EXPECT_EQ(contents[1].get(), contents[0].get()) << "pickers of one size share the band";
    EXPECT_NE(contents[2].get(), contents[0].get());
    EXPECT_FALSE(CGImageGetWindowPlacement(contents[3], nullptr)) << "a picker that draws more keeps its whole image";
    EXPECT_EQ(CGImageGetPixelRGBA(contents[3], 0, 0).r, 255) << "and its mark";

    Ref<CGImage> withWindows = screen.harness.render();
    for (int i = 0; i < 3; ++i) {
        Ref<CGImage> whole = CGImageCreateFromWindow(contents[i]);
        objc::send(pickers[i]->layer(), CALayer::sel::setContents, static_cast<id>(whole.get()));
        ASSERT_FALSE(pickers[i]->layer()->needsDisplay());
    }
    Ref<CGImage> withWholeImages = screen.harness.render();
    ASSERT_TRUE(withWindows && withWholeImages);
    size_t differing = 0, band = 0;
    for (size_t y = 0; y < withWindows->height(); ++y)
        for (size_t x = 0; x < withWindows->width(); ++x) {
            differing += withWindows->pixel(x, y) != withWholeImages->pixel(x, y);
            band += withWindows->pixel(x, y) != 0xFFFFFFFF;
        }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(band, 1000u) << "the bands and rows show";
}

TEST(DatePicker, TheCountDownShowsHourAndMinuteWheels) {
    Screen screen;
    Ref<UIDatePicker> dp = ref_cast<UIDatePicker>(UIDatePicker::alloc()->initWithFrame(CGRectZero));
    dp->setDatePickerMode(UIDatePickerModeCountDownTimer);
    dp->setMinuteInterval(5);
    dp->setMinuteInterval(7);  // does not divide 60: ignored
    EXPECT_EQ(dp->minuteInterval(), 5);
    dp->setCountDownDuration(3 * 3600 + 17 * 60);
    EXPECT_EQ(dp->countDownDuration(), 3 * 3600 + 15 * 60) << "down to the minute interval";
    EXPECT_EQ(dp->datePickerStyle(), UIDatePickerStyleWheels);
    dp->addTarget(screen.controller, valueChanged.sel(), UIControlEventValueChanged);
    screen.place(dp, CGRectMake(0, 100, 320, 216));
    UIPickerView* wheels = dp->pickerView();
    ASSERT_TRUE(wheels);
    EXPECT_EQ(wheels->numberOfComponents(), 2);
    EXPECT_EQ(wheels->numberOfRowsInComponent(1), 12);
    auto* hours = objc::dyn<UILabel>(wheels->viewForRow(3, 0));
    auto* minutes = objc::dyn<UILabel>(wheels->viewForRow(3, 1));
    ASSERT_TRUE(hours && minutes);
    EXPECT_EQ(text(hours->text()), "3 hours");
    EXPECT_EQ(text(minutes->text()), "15 min");
    // A tap one row below the minute wheel's selection.
    CGRect minuteColumn = wheels->viewForRow(3, 1)->superviewValue()->frame();
    screen.harness.window()->tapAtPoint(CGPointMake(minuteColumn.origin.x + 40, 100 + 108 + 32));
    EXPECT_EQ(dp->countDownDuration(), 3 * 3600 + 20 * 60);
    EXPECT_EQ(screen.controller->received, std::vector<std::string>{"valueChanged UIDatePicker"});

    dp->setPreferredDatePickerStyle(UIDatePickerStyleCompact);
    EXPECT_FALSE(dp->pickerView());
    EXPECT_EQ(dp->intrinsicContentSize().height, 34);
}

// The date picker's hour and minute wheels loop: a turn past an end goes round to the other end, and
// the rows beyond an end show the other end's; AM/PM and a plain picker stop at their ends.
struct LoopCase {
    const char* what;
    long mode;
    double value;   // countDownDuration (count-down) or seconds since 1970 (time, UTC)
    long component;
    double dy;      // the drag's way up the wheel (points; 32 a row)
    double expected;
};
const LoopCase kLoops[] = {
    {"minutes go from 55 round to 0", UIDatePickerModeCountDownTimer, 2 * 3600 + 55 * 60, 1, 32, 2 * 3600 + 0 * 60},
    {"minutes go from 0 back round to 55", UIDatePickerModeCountDownTimer, 2 * 3600, 1, -32, 2 * 3600 + 55 * 60},
    {"hours go from 23 round to 0", UIDatePickerModeCountDownTimer, 23 * 3600 + 10 * 60, 0, 32, 10 * 60},
    {"hours go from 0 back round to 23", UIDatePickerModeCountDownTimer, 10 * 60, 0, -64, 22 * 3600 + 10 * 60},
    {"the time's minute wheel loops", UIDatePickerModeTime, 9 * 3600 + 55 * 60, 1, 64, 9 * 3600 + 5 * 60},
    {"the time's hour wheel loops", UIDatePickerModeTime, 11 * 3600 + 30 * 60, 0, 32, 0 * 3600 + 30 * 60},
    {"AM and PM stop at their ends", UIDatePickerModeTime, 15 * 3600, 2, 64, 15 * 3600},
};
class WheelLoops : public ::testing::TestWithParam<LoopCase> {};
TEST_P(WheelLoops, TurnRoundPastTheirEnds) {
    const LoopCase& c = GetParam();
    Screen screen;
    Ref<UIDatePicker> dp = ref_cast<UIDatePicker>(UIDatePicker::alloc()->initWithFrame(CGRectZero));
    dp->setDatePickerMode(c.mode);
    dp->setPreferredDatePickerStyle(UIDatePickerStyleWheels);
    dp->setMinuteInterval(5);
    bool countDown = c.mode == UIDatePickerModeCountDownTimer;
    if (countDown) dp->setCountDownDuration(c.value);
    else dp->setDate(NSDate::dateWithTimeIntervalSince1970(c.value));
    screen.place(dp, CGRectMake(0, 100, 320, 216));
    UIPickerView* wheels = dp->pickerView();
    ASSERT_TRUE(wheels);
    long selected = wheels->selectedRowInComponent(c.component);
    CGRect column = wheels->viewForRow(selected, c.component)->superviewValue()->frame();
    CGFloat x = CGRectGetMidX(column);
    screen.harness.window()->dragFromPoint(CGPointMake(x, 208), CGPointMake(x, 208 - c.dy), 8);
    double now = countDown ? dp->countDownDuration() : dp->date()->timeIntervalSince1970();
    EXPECT_EQ(now, c.expected);
    // The rows around the selection: the one above the last row is the one before it, the one below
    // it the first again (on a wheel that loops).
    long rows = wheels->numberOfRowsInComponent(c.component), at = wheels->selectedRowInComponent(c.component);
    bool loops = objc::send(wheels, UIPickerView::sel::_wrapsRowsInComponent, c.component);
    EXPECT_EQ(loops, c.component != 2);
    if (!loops) return;
    for (long around : {-1L, 1L}) {
        UIView* v = wheels->viewForRow(((at + around) % rows + rows) % rows, c.component);
        ASSERT_TRUE(v) << around;
        CGRect f = v->convertRectToView(v->bounds(), wheels);
        EXPECT_DOUBLE_EQ(CGRectGetMidY(f), 108 + 32 * around) << around;
    }
}
INSTANTIATE_TEST_SUITE_P(Table, WheelLoops, ::testing::ValuesIn(kLoops), test_support::NameFromWhat());

}  // namespace
