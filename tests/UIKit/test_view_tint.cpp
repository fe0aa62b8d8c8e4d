// The tint colour and adjustment mode a view answers, checked against their plain definitions over
// chains of views: own colours and modes at different depths, subclasses that answer otherwise, and
// getters replaced while the program runs.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "UIKit/UIColor.h"
#include "UIKit/UIView.h"

namespace {

// Answers a fixed mode whatever its superviews are.
class KZTFixedModeView : public UIView {
    OBJC_CLASS(KZTFixedModeView, UIView)
public:
    long answer = UIViewTintAdjustmentModeNormal;
};

// Never dimmed: its inherited answer, with dimmed taken as normal.
class KZTUndimmedView : public UIView {
    OBJC_CLASS(KZTUndimmedView, UIView)
};

// Answers a fixed colour whatever its mode and superviews are.
class KZTFixedTintView : public UIView {
    OBJC_CLASS(KZTFixedTintView, UIView)
public:
    Ref<UIColor> answer;
};

// A plain view whose getters the tests replace (answering the fixed values) and restore.
class KZTSwappedTintView : public UIView {
    OBJC_CLASS(KZTSwappedTintView, UIView)
public:
    long modeAnswer = UIViewTintAdjustmentModeNormal;
    Ref<UIColor> tintAnswer;
};

}  // namespace

OBJC_IMPLEMENTATION(KZTFixedModeView) {
    objc::addMethod(cls, UIView::sel::tintAdjustmentMode, [](KZTFixedModeView* self) -> long { return self->answer; });
}
OBJC_IMPLEMENTATION(KZTUndimmedView) {
    objc::addMethod(cls, UIView::sel::tintAdjustmentMode, [](KZTUndimmedView* self) -> long {
        long inherited = objc::sendSuper(self, KZTUndimmedView::class_(), UIView::sel::tintAdjustmentMode);
        return inherited == UIViewTintAdjustmentModeDimmed ? UIViewTintAdjustmentModeNormal : inherited;
    });
}
OBJC_IMPLEMENTATION(KZTFixedTintView) {
    objc::addMethod(cls, UIView::sel::tintColor, [](KZTFixedTintView* self) -> Ref<UIColor> { return self->answer; });
}
OBJC_IMPLEMENTATION(KZTSwappedTintView) {}

namespace {

constexpr long kAuto = UIViewTintAdjustmentModeAutomatic, kNormal = UIViewTintAdjustmentModeNormal,
               kDimmed = UIViewTintAdjustmentModeDimmed;

Ref<UIColor> paletteColor(int i) {
    switch (i) {
        case 0: return UIColor::redColor();
        case 1: return UIColor::greenColor();
        case 2: return UIColor::orangeColor();
        default: return UIColor::purpleColor();
    }
}

enum Kind { Plain, FixedMode, Undimmed, FixedTint, Swapped };

// One view of a chain as the test sets it up; the chain runs from the root down.
struct Node {
    Kind kind = Plain;
    long mode = kAuto;   // set with setTintAdjustmentMode
    int tint = -1;       // palette index set with setTintColor, -1: none
    long fixedMode = kNormal;  // FixedMode's answer, and a Swapped view's while its mode getter is replaced
    int fixedTint = 0;         // FixedTint's answer, and a Swapped view's while its colour getter is replaced
};

// The plain definitions, worked out from the model alone (`i` counts from the root).
struct Model {
    std::vector<Node> nodes;
    bool modeReplaced = false, tintReplaced = false;

    long ownDefinition(size_t i) const {
        if (nodes[i].mode != kAuto) return nodes[i].mode;
        return i > 0 ? mode(i - 1) : kNormal;
    }
    long mode(size_t i) const {
        const Node& n = nodes[i];
        if (n.kind == FixedMode || (n.kind == Swapped && modeReplaced)) return n.fixedMode;
        if (n.kind == Undimmed) return ownDefinition(i) == kDimmed ? kNormal : ownDefinition(i);
        return ownDefinition(i);
    }
    Ref<UIColor> tint(size_t i) const {
        const Node& n = nodes[i];
        if (n.kind == FixedTint || (n.kind == Swapped && tintReplaced)) return paletteColor(n.fixedTint);
        if (mode(i) == kDimmed) return UIColor::colorWithWhite(0.56, 1);
        if (n.tint >= 0) return paletteColor(n.tint);
        return i > 0 ? tint(i - 1) : UIColor::systemBlueColor();
    }
};

std::string describe(UIColor* c) { return c ? c->description()->utf8() : std::string("nil"); }

// The views of the model, root first.
std::vector<Ref<UIView>> build(const Model& m) {
    std::vector<Ref<UIView>> views;
    for (const Node& n : m.nodes) {
        Ref<UIView> v;
        switch (n.kind) {
            case FixedMode: {
                auto f = ref_cast<KZTFixedModeView>(KZTFixedModeView::alloc()->initWithFrame(CGRectZero));
                f->answer = n.fixedMode;
                v = f;
                break;
            }
            case Undimmed: v = KZTUndimmedView::alloc()->initWithFrame(CGRectZero); break;
            case FixedTint: {
                auto f = ref_cast<KZTFixedTintView>(KZTFixedTintView::alloc()->initWithFrame(CGRectZero));
                f->answer = paletteColor(n.fixedTint);
                v = f;
                break;
            }
            case Swapped: {
                auto f = ref_cast<KZTSwappedTintView>(KZTSwappedTintView::alloc()->initWithFrame(CGRectZero));
                f->modeAnswer = n.fixedMode;
                f->tintAnswer = paletteColor(n.fixedTint);
                v = f;
                break;
            }
            case Plain: v = UIView::alloc()->initWithFrame(CGRectZero); break;
        }
        v->setTintAdjustmentMode(n.mode);
        if (n.tint >= 0) v->setTintColor(paletteColor(n.tint));
        if (!views.empty()) views.back()->addSubview(v);
        views.push_back(v);
    }
    return views;
}

// Every view of the chain answers as the model says.
void expectAnswers(const Model& m, const std::vector<Ref<UIView>>& views, const std::string& where) {
    for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(where + ", view " + std::to_string(i));
        EXPECT_EQ(objc::send(views[i].get(), UIView::sel::tintAdjustmentMode), m.mode(i));
        Ref<UIColor> got = objc::send(views[i].get(), UIView::sel::tintColor);
        Ref<UIColor> want = m.tint(i);
        EXPECT_TRUE(got && got->isEqual(want)) << describe(got.get()) << " instead of " << describe(want.get());
    }
}

Node plain(long mode = kAuto, int tint = -1) { return Node{Plain, mode, tint}; }
Node fixedMode(long answer, long mode = kAuto) { return Node{FixedMode, mode, -1, answer}; }
Node undimmed(long mode = kAuto, int tint = -1) { return Node{Undimmed, mode, tint}; }
Node fixedTint(int answer, long mode = kAuto) { return Node{FixedTint, mode, -1, kNormal, answer}; }
std::vector<Node> plains(size_t n) { return std::vector<Node>(n, plain()); }
std::vector<Node> operator+(std::vector<Node> a, const std::vector<Node>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ChainCase {
    const char* name;
    std::vector<Node> nodes;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

std::vector<ChainCase> chainCases() {
    return {
        {"a view without a superview", {plain()}},
        {"a lone dimmed view with its own colour", {plain(kDimmed, 0)}},
        {"a deep chain under a tinted root", std::vector<Node>{plain(kAuto, 0)} + plains(11)},
        {"a deep chain under a dimmed root", std::vector<Node>{plain(kDimmed, 0)} + plains(11)},
        {"own normal mode under a dimmed ancestor",
         std::vector<Node>{plain(kDimmed, 0)} + plains(3) + std::vector<Node>{plain(kNormal)} + plains(4)},
        {"own colours and modes at several depths",
         std::vector<Node>{plain()} + plains(1) + std::vector<Node>{plain(kAuto, 1)} + plains(1) +
             std::vector<Node>{plain(kDimmed)} + plains(1) + std::vector<Node>{plain(kNormal, 2)} + plains(2) +
             std::vector<Node>{plain(kDimmed, 3)} + plains(2)},
        {"an overriding subclass answering dimmed mid-chain",
         std::vector<Node>{plain(kAuto, 0)} + plains(2) + std::vector<Node>{fixedMode(kDimmed)} + plains(2) +
             std::vector<Node>{plain(kAuto, 1)} + plains(2)},
        {"an overriding subclass answering normal under a dimmed root",
         std::vector<Node>{plain(kDimmed, 0)} + plains(2) + std::vector<Node>{fixedMode(kNormal, kDimmed)} + plains(3)},
        {"an override that calls the inherited getter",
         std::vector<Node>{plain(kDimmed, 0)} + plains(2) + std::vector<Node>{undimmed()} + plains(3) +
             std::vector<Node>{undimmed(kDimmed, 2)} + plains(1)},
        {"a subclass answering its own colour between tinted views",
         std::vector<Node>{plain(kAuto, 0)} + plains(2) + std::vector<Node>{fixedTint(3)} + plains(2) +
             std::vector<Node>{plain(kDimmed)} + plains(2)},
        {"a colour override under a dimmed root",
         std::vector<Node>{plain(kDimmed)} + plains(1) + std::vector<Node>{fixedTint(2, kNormal)} + plains(2)},
    };
}

// What a test does to one view of a chain after the answers were given.
struct Change {
    const char* name;
    long mode;  // -1: keep
    int tint;   // -2: keep, -1: none
};
constexpr Change kChanges[] = {
    {"mode dimmed", kDimmed, -2}, {"own colour", -1, 3},     {"mode normal", kNormal, -2},
    {"no own colour", -1, -1},    {"mode automatic", kAuto, -2},
};

class ViewTintChains : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ViewTintChains, EveryViewAnswersAsThePlainDefinitionBeforeAndAfterChanges) {
    Model m{GetParam().nodes};
    std::vector<Ref<UIView>> views = build(m);
    expectAnswers(m, views, "as built");
    // Each view in turn is changed after the chain answered; every view's answers follow.
    for (size_t i = 0; i < views.size(); ++i)
        for (const Change& c : kChanges) {
            if (c.mode >= 0) {
                views[i]->setTintAdjustmentMode(c.mode);
                m.nodes[i].mode = c.mode;
            }
            if (c.tint >= -1) {
                views[i]->setTintColor(c.tint >= 0 ? paletteColor(c.tint) : nullptr);
                m.nodes[i].tint = c.tint;
            }
            expectAnswers(m, views, std::string(c.name) + " on view " + std::to_string(i));
        }
    // The last view (a plain one, automatic again) moved under a dimmed view of another chain, and
    // back under a view of its old one.
    Ref<UIView> other = UIView::alloc()->initWithFrame(CGRectZero);
    other->setTintAdjustmentMode(kDimmed);
    other->setTintColor(paletteColor(0));
    UIView* leaf = views.back().get();
    other->addSubview(leaf);
    EXPECT_EQ(objc::send(leaf, UIView::sel::tintAdjustmentMode), kDimmed);
    EXPECT_TRUE(Ref<UIColor>(objc::send(leaf, UIView::sel::tintColor))->isEqual(UIColor::colorWithWhite(0.56, 1)));
    if (views.size() > 1) {
        views[views.size() - 2]->addSubview(leaf);
        expectAnswers(m, views, "moved back");
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, ViewTintChains, ::testing::ValuesIn(chainCases()),
                         [](const ::testing::TestParamInfo<ChainCase>& info) {
                             std::string s;
                             for (char ch : std::string(info.param.name)) s += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return s;
                         });

// Getters replaced while the program runs are asked from then on, and read again once restored.
TEST(ViewTint, GettersReplacedAtRunTimeAreAskedAndRestoredOnesRead) {
    Class cls = KZTSwappedTintView::class_();
    Model m{std::vector<Node>{plain(kAuto, 0)} + plains(2) + std::vector<Node>{Node{Swapped, kAuto, -1, kDimmed, 2}} +
            plains(3) + std::vector<Node>{Node{Swapped, kNormal, 1, kNormal, 3}} + plains(2)};
    std::vector<Ref<UIView>> views = build(m);
    expectAnswers(m, views, "inherited getters");

    IMP ownMode = objc::class_getMethodImplementation(UIView::class_(), UIView::sel::tintAdjustmentMode);
    IMP ownTint = objc::class_getMethodImplementation(UIView::class_(), UIView::sel::tintColor);
    // Each swapped view answers its node's fixed values while replaced.
    objc::Method mode = objc::addMethod(cls, UIView::sel::tintAdjustmentMode,
                                        [](KZTSwappedTintView* self) -> long { return self->modeAnswer; });
    objc::Method tint = objc::addMethod(cls, UIView::sel::tintColor,
                                        [](KZTSwappedTintView* self) -> Ref<UIColor> { return self->tintAnswer; });
    IMP replacedMode = objc::method_getImplementation(mode), replacedTint = objc::method_getImplementation(tint);
    struct Step {
        const char* name;
        IMP mode, tint;
        bool modeReplaced, tintReplaced;
    };
    const Step steps[] = {
        {"both replaced", replacedMode, replacedTint, true, true},
        {"mode restored", ownMode, replacedTint, false, true},
        {"both restored", ownMode, ownTint, false, false},
        {"mode replaced again", replacedMode, ownTint, true, false},
        {"restored again", ownMode, ownTint, false, false},
    };
    for (const Step& s : steps) {
        objc::method_setImplementation(mode, s.mode);
        objc::method_setImplementation(tint, s.tint);
        m.modeReplaced = s.modeReplaced;
        m.tintReplaced = s.tintReplaced;
        expectAnswers(m, views, s.name);
    }
}

}  // namespace
