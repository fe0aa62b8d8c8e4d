// UIView's layout: constraints, the Auto Layout engine of a hierarchy, layout passes, intrinsic and
// fitting sizes, layout guides, safe areas and margins.
//
// The engine of a hierarchy lives on its top view. At each layout pass whose hierarchy changed
// (constraints, frames of translated views, intrinsic sizes, margins, safe areas), the engine is
// brought up to date with the active constraints: items are the views those constraints name, their
// ancestors up to the top view, and the guides they name. The top view is fixed at its bounds;
// views that translate their autoresizing mask take part through the constraints that stand for it.
// Only what changed reaches the solver (it keeps its solution between passes).
//
// When nothing but constants and priorities of synced constraints changed, a pass hands just those to
// the engine, compares only the frames the engine moved, and refreshes safe areas and margins only
// from the views whose geometry changed (see UIViewLayoutState::geometryChanged); layers lay out only
// where one below needs it. A constraint the engine breaks is logged once, when it breaks.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSLog.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/Layout/LayoutEngine.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIViewController_internal.h"
#include "UIKit/UIView_internal.h"
#include "UIKit/UIWindow.h"
#include "objc/ScopedValue.h"

namespace uikit {

namespace {

thread_local bool gApplyingEngineFrames = false;

layout::Insets insetsOf(UIEdgeInsets i) { return {i.top, i.left, i.bottom, i.right}; }
bool differs(double a, double b) { return std::fabs(a - b) > 1e-6; }
bool differs(CGRect a, layout::Rect b) {
    return differs(a.origin.x, b.x) || differs(a.origin.y, b.y) || differs(a.size.width, b.width) ||
           differs(a.size.height, b.height);
}
float clampPriority(float p) { return std::clamp(p, 1.0f, UILayoutPriorityRequired); }

// The layout clock: ticks whenever a view's frame, bounds, transform or subviews change, a view
// invalidates its intrinsic content size, or a view's layout state is made (see
// UIViewLayoutState::geometryTick). A view that keeps no layout state keeps nothing worked out from
// it either, and is not stamped.
std::atomic<uint64_t> gGeometryClock{0};

void stampGeometry(UIView* view) {
    if (UIViewLayoutState* L = view->layoutStateIfMade(uikit::key)) L->geometryTick = nextLayoutTick();
}

}  // namespace

uint64_t nextLayoutTick() { return gGeometryClock.fetch_add(1, std::memory_order_relaxed) + 1; }

uint64_t contentTickFrom(UIView* view) {
    view->layoutState(uikit::key);
    for (auto& s : view->subviewsValue()) s->layoutState(uikit::key);
    return gGeometryClock.load(std::memory_order_relaxed) + 1;
}

uint64_t contentTickOf(UIView* view) {
    const UIViewLayoutState* L = view->layoutStateIfMade(uikit::key);
    return L ? L->contentTick : 0;
}

bool contentUnchangedSince(UIView* view, uint64_t tick) {
    const UIViewLayoutState* L = view->layoutStateIfMade(uikit::key);
    if (!L || L->contentTick >= tick) return false;
    for (auto& s : view->subviewsValue()) {
        const UIViewLayoutState* S = s->layoutStateIfMade(uikit::key);
        if (!S || S->contentTick >= tick) return false;
    }
    return true;
}

struct EngineHost {
    struct Item {
        Weak<NSObject> ref;
        layout::ItemId id;
        layout::ItemId owner;  // guides: the owner's item when made
        bool seen = false;
        bool isGuide = false;
        bool hasIntrinsic = false;
        bool heightForWidth = false;
        layout::Size intrinsic{-2, -2};
        double hug[2] = {-1, -1}, resist[2] = {-1, -1};
        bool hasSolved = false;
        layout::Rect solved;  // the frame in its parent that the engine answered at the last pass
    };
    struct Cons {
        Weak<NSLayoutConstraint> ref;
        layout::LayoutConstraintId id;
        bool seen = false;
    };

    layout::LayoutEngine engine;
    std::unordered_map<objc_object*, Item> items;
    std::unordered_map<uint32_t, objc_object*> objectByIndex;
    std::unordered_map<NSLayoutConstraint*, Cons> constraints;
    std::unordered_map<uint32_t, NSLayoutConstraint*> constraintByIndex;
    NSLayoutConstraint* pending = nullptr;  // the constraint being added (named in a conflict report)
    // Synced constraints whose constant or priority changed since the last pass: the next pass hands
    // just these to the engine when nothing else changed.
    std::vector<Ref<NSLayoutConstraint>> changed;
    std::vector<layout::Rect> frames;  // the solved frames of the last pass, by engine index
    // The objects that stand for the constraints the engine implies (autoresizing masks, content
    // sizes, guides) in its log, made when first named there: engine index -> (generation, object).
    std::unordered_map<uint32_t, std::pair<uint32_t, Ref<NSLayoutConstraint>>> implied;

    EngineHost() {
        engine.setLogHandler([](const std::string& message) { NSLogv(message); });
        engine.setDescriber([this](layout::LayoutConstraintId cid) { return describe(cid); });
    }

    Item* find(id object) {
        auto it = items.find(object);
        if (it == items.end()) return nullptr;
        if (it->second.ref.lock() != object || !engine.hasItem(it->second.id)) return nullptr;
        return &it->second;
    }

    Item& make(id object, layout::ItemId id, bool isGuide) {
        Item& it = items[object];
        it = Item{};
        it.ref = static_cast<NSObject*>(object);
        it.id = id;
        it.isGuide = isGuide;
        objectByIndex[id.index] = object;
        return it;
    }

    std::string describe(layout::LayoutConstraintId cid) {
        auto c = constraintByIndex.find(cid.index);
        if (c != constraintByIndex.end()) {
            auto e = constraints.find(c->second);
            if (e != constraints.end() && e->second.id == cid)
                if (Ref<NSLayoutConstraint> k = e->second.ref.lock())
                    return objc::send(k.get(), NSObject::sel::description)->utf8();
        }
        if (pending && engine.origin(cid) == layout::ConstraintOrigin::Explicit)
            return objc::send(pending, NSObject::sel::description)->utf8();
        if (Ref<NSLayoutConstraint> k = impliedObject(cid)) return objc::send(k.get(), NSObject::sel::description)->utf8();
        return {};
    }

    // The object that stands for an implied constraint, the same one each time it is named.
    Ref<NSLayoutConstraint> impliedObject(layout::LayoutConstraintId cid) {
        const layout::LayoutConstraint* r = engine.constraint(cid);
        if (!r) return nullptr;
        auto known = implied.find(cid.index);
        if (known != implied.end() && known->second.first == cid.generation) return known->second.second;
        auto object = [&](layout::ItemId i) -> id {
            auto o = objectByIndex.find(i.index);
            return o == objectByIndex.end() ? nullptr : o->second;
        };
        static const char* kinds[] = {"NSLayoutConstraint", "NSContentSizeLayoutConstraint",
                                      "NSContentSizeLayoutConstraint", "NSAutoresizingMaskLayoutConstraint",
                                      "NSLayoutConstraint", "NSLayoutConstraint"};
        bool hasSecond = engine.hasItem(r->secondItem) && r->secondAttribute != layout::Attribute::NotAnAttribute;
        Ref<NSLayoutConstraint> k = makeImpliedConstraint(
            kinds[static_cast<int>(engine.origin(cid))], object(r->firstItem), long(r->firstAttribute), long(r->relation),
            hasSecond ? object(r->secondItem) : nullptr, hasSecond ? long(r->secondAttribute) : 0L, r->multiplier,
            r->constant, float(r->priority));
        implied[cid.index] = {cid.generation, k};
        return k;
    }

    // Forgets every item and constraint: the engine drops them all at once.
    void clear() {
        if (!items.empty() || !constraints.empty()) engine.clear();
        items.clear();
        objectByIndex.clear();
        constraints.clear();
        constraintByIndex.clear();
        changed.clear();
        implied.clear();
    }
};

void EngineHostDeleter::operator()(EngineHost* h) const { delete h; }

// ------------------------------------------------------------------------------------------------

void markLayoutDirty(UIView* view) {
    if (!view) return;
    stampGeometry(view);
    if (gApplyingEngineFrames) return;
    view->rootView()->layoutState(uikit::key).engineDirty = true;
}

void constraintValuesChanged(NSLayoutConstraint* c) {
    Ref<UIView> container = c->containerValue(uikit::key);
    if (!container) return;
    UIView* root = container->rootView();
    UIViewLayoutState& L = root->layoutState(uikit::key);
    EngineHost* h = L.engineDirty ? nullptr : L.host.get();
    auto found = h ? h->constraints.find(c) : decltype(h->constraints.end()){};
    if (h && found != h->constraints.end() && found->second.ref.lock() == c) {
        if (std::none_of(h->changed.begin(), h->changed.end(), [&](const Ref<NSLayoutConstraint>& k) { return k.get() == c; }))
            h->changed.emplace_back(c);
    } else {
        markLayoutDirty(container);
    }
    if (root->layerValue()) root->layerValue()->setNeedsLayout();
    if (container->layerValue()) container->layerValue()->setNeedsLayout();
}

void discardEngine(UIView* root) {
    if (root && root->layoutStateIfMade(uikit::key)) {
        root->layoutStateIfMade(uikit::key)->host.reset();
        root->layoutStateIfMade(uikit::key)->engineDirty = true;
    }
}

UIView* viewOfItem(id item) {
    if (auto* v = objc::dyn<UIView>(item)) return v;
    if (auto* g = objc::dyn<UILayoutGuide>(item)) {
        Ref<UIView> owner = g->ownerValue();
        return owner.get();  // borrowed: the owner keeps its guides, and its superview keeps it
    }
    return nullptr;
}

UIView* nearestCommonAncestor(UIView* a, UIView* b) {
    if (!a) return b;
    if (!b) return a;
    std::unordered_set<UIView*> up;
    for (UIView* v = a; v; v = v->superviewValue()) up.insert(v);
    for (UIView* v = b; v; v = v->superviewValue())
        if (up.count(v)) return v;
    return nullptr;
}

namespace {

void collect(UIView* v, std::vector<UIView*>& out) {
    out.push_back(v);
    for (auto& s : v->subviewsValue()) collect(s.get(), out);
}

bool isMarginAttribute(long a) { return a >= NSLayoutAttributeLeftMargin && a <= NSLayoutAttributeCenterYWithinMargins; }
bool isEdgeAttribute(long a) {
    return (a >= NSLayoutAttributeLeft && a <= NSLayoutAttributeTrailing) || (a >= NSLayoutAttributeLeftMargin && a <= NSLayoutAttributeTrailingMargin);
}

// The scroll view whose edge a constraint names together with one of the scroll view's descendants:
// such an edge is the edge of the content (the constraints of content laid out before content
// layout guides existed), so it stands for the scroll view's content layout guide.
UIScrollView* scrollViewWhoseContentEdge(NSObject* item, long attribute, NSObject* other) {
    auto* scroll = objc::dyn<UIScrollView>(item);
    if (!scroll || !other || !isEdgeAttribute(attribute)) return nullptr;
    UIView* ov = viewOfItem(other);
    if (!ov || ov == scroll) return nullptr;
    for (UIView* v = ov->superviewValue(); v; v = v->superviewValue())
        if (v == scroll) return scroll;
    return nullptr;
}
bool isBaselineAttribute(long a) { return a == NSLayoutAttributeLastBaseline || a == NSLayoutAttributeFirstBaseline; }

// Brings the engine up to date with the hierarchy under root. Answers whether it holds anything.
bool sync(UIView* root, EngineHost& h, bool fitting) {
    std::vector<UIView*> views;
    collect(root, views);
    // Most hierarchies hold no constraint at all: the engine then holds nothing either.
    if (std::none_of(views.begin(), views.end(), [](UIView* v) {
            const UIViewLayoutState* L = v->layoutStateIfMade(uikit::key);
            return L && !L->constraints.empty();
        })) {
        h.clear();
        return false;
    }
    // Whether a view is root or below it (a few steps up, where a table of the whole tree would be
    // made at each sync).
    auto inTree = [root](UIView* v) {
        for (; v; v = v->superviewValue())
            if (v == root) return true;
        return false;
    };

    struct Use {
        NSLayoutConstraint* c;
        Ref<NSObject> first, second;
    };
    std::vector<Use> active;
    std::unordered_set<UIView*> part;
    std::vector<UILayoutGuide*> guides;
    std::unordered_set<UILayoutGuide*> guideSet;
    std::unordered_set<UIView*> baselineViews;
    std::vector<UIScrollView*> needContentGuides;
    for (UIView* v : views) {
        if (!v->layoutStateIfMade(uikit::key)) continue;
        for (auto& c : v->layoutStateIfMade(uikit::key)->constraints) {
            Ref<NSObject> i1 = c->firstItemValue(), i2 = c->secondItemValue();
            auto ok = [&](NSObject* item) {
                if (!item) return true;
                UIView* ov = viewOfItem(item);
                return inTree(ov);
            };
            if (!i1 || !ok(i1) || !ok(i2)) continue;
            for (auto [item, attr, other] : {std::tuple{&i1, c->firstAttributeValue(), i2.get()},
                                             std::tuple{&i2, c->secondAttributeValue(), i1.get()}}) {
                UIScrollView* scroll = scrollViewWhoseContentEdge(item->get(), attr, other);
                if (!scroll) continue;
                if (UILayoutGuide* content = scroll->contentGuideValue()) *item = content;
                else needContentGuides.push_back(scroll);
            }
            for (auto [item, attr] : {std::pair{i1.get(), c->firstAttributeValue()}, std::pair{i2.get(), c->secondAttributeValue()}}) {
                if (!item) continue;
                UIView* ov = viewOfItem(item);
                part.insert(ov);
                if (auto* g = objc::dyn<UILayoutGuide>(item)) {
                    if (guideSet.insert(g).second) guides.push_back(g);
                } else {
                    if (isMarginAttribute(attr)) ov->layoutState(uikit::key).usesMarginAttributes = true;
                    if (isBaselineAttribute(attr)) baselineViews.insert(ov);
                }
            }
            active.push_back({c.get(), i1, i2});
        }
    }
    if (!needContentGuides.empty()) {
        // The guides (and their own constraints) are made outside the walk of the constraints.
        for (UIScrollView* scroll : needContentGuides) objc::send(scroll, UIScrollView::sel::contentLayoutGuide);
        return sync(root, h, fitting);
    }
    for (auto& [o, it] : h.items) it.seen = false;
    for (auto& [c, e] : h.constraints) e.seen = false;
    if (active.empty()) {
        h.clear();
        return false;
    }
    // The views named take part with their superviews up to root (every view named is root or
    // below it).
    std::vector<UIView*> chain(part.begin(), part.end());
    for (UIView* v : chain)
        for (UIView* s = v; s != root; s = s->superviewValue()) part.insert(s->superviewValue());
    part.insert(root);

    layout::LayoutEngine& e = h.engine;
    for (UIView* v : views) {
        if (!part.count(v)) continue;
        EngineHost::Item* it = h.find(v);
        if (!it) it = &h.make(v, e.addItem(), false);
        it->seen = true;
        layout::ItemId id = it->id;
        UIView* sup = v == root ? nullptr : v->superviewValue();
        EngineHost::Item* supItem = sup ? h.find(sup) : nullptr;
        layout::ItemId superId = supItem ? supItem->id : layout::ItemId{};
        e.setParent(id, superId);
        bool tamic = v->layoutStateIfMade(uikit::key) ? v->layoutStateIfMade(uikit::key)->translatesAutoresizing : true;
        if (v == root) {
            if (fitting) {
                e.clearAutoresizing(id);
            } else {
                CGRect b = objc::send(v, UIView::sel::bounds);
                e.setAutoresizingFrame(id, {}, layout::Rect{0, 0, b.size.width, b.size.height}, 0,
                                       layout::Size{b.size.width, b.size.height});
            }
        } else if (tamic) {
            unsigned mask = sup->autoresizesSubviewsValue(uikit::key) ? unsigned(v->autoresizingMaskValue(uikit::key)) : 0;
            CGRect f = layoutFrame(v);
            CGRect sb = objc::send(sup, UIView::sel::bounds);
            e.setAutoresizingFrame(id, superId, layout::Rect{f.origin.x, f.origin.y, f.size.width, f.size.height}, mask,
                                   layout::Size{sb.size.width, sb.size.height});
        } else {
            e.clearAutoresizing(id);
        }
        if (!tamic || (v == root && fitting)) {
            CGSize s = objc::send(v, UIView::sel::intrinsicContentSize);
            layout::Size size{s.width, s.height};
            if (!it->hasIntrinsic || differs(size.width, it->intrinsic.width) || differs(size.height, it->intrinsic.height)) {
                e.setIntrinsicContentSize(id, size);
                it->intrinsic = size;
                it->hasIntrinsic = true;
            }
            for (long axis = 0; axis < 2; ++axis) {
                double hug = objc::send(v, UIView::sel::contentHuggingPriorityForAxis, axis);
                double resist = objc::send(v, UIView::sel::contentCompressionResistancePriorityForAxis, axis);
                if (hug != it->hug[axis]) {
                    e.setContentHuggingPriority(id, layout::Axis(axis), hug);
                    it->hug[axis] = hug;
                }
                if (resist != it->resist[axis]) {
                    e.setContentCompressionResistancePriority(id, layout::Axis(axis), resist);
                    it->resist[axis] = resist;
                }
            }
            if (!it->heightForWidth && objc::send(v, UIView::sel::_needsDoubleUpdateConstraintsPass)) {
                Weak<UIView> weak(v);
                e.setHeightForWidth(id, [weak](double w) -> double {
                    Ref<UIView> view = weak.lock();
                    return view ? objc::send(view.get(), UIView::sel::_intrinsicHeightForWidth, w) : layout::kNoIntrinsicMetric;
                });
                it->heightForWidth = true;
            }
        } else if (it->hasIntrinsic) {
            e.setIntrinsicContentSize(id, layout::Size{layout::kNoIntrinsicMetric, layout::kNoIntrinsicMetric});
            it->hasIntrinsic = false;
            it->intrinsic = {-2, -2};
        }
        if (v->layoutStateIfMade(uikit::key) && v->layoutStateIfMade(uikit::key)->usesMarginAttributes)
            e.setLayoutMargins(id, insetsOf(objc::send(v, UIView::sel::layoutMargins)));
        if (baselineViews.count(v)) {
            double first = objc::send(v, UIView::sel::_firstBaselineOffsetFromTop);
            double last = objc::send(v, UIView::sel::_baselineOffsetFromBottom);
            e.setBaselineOffsets(id, first >= 0 ? std::optional<double>(first) : std::nullopt,
                                 last >= 0 ? std::optional<double>(last) : std::nullopt);
        }
    }

    for (UILayoutGuide* g : guides) {
        Ref<UIView> owner = g->ownerValue();
        EngineHost::Item* ownerItem = h.find(owner);
        if (!ownerItem) continue;
        layout::ItemId oid = ownerItem->id;
        EngineHost::Item* gi = h.find(g);
        if (gi && gi->owner != oid) {
            if (g->kindValue() != UILayoutGuide::Margins && e.hasItem(gi->id)) e.removeItem(gi->id);
            gi = nullptr;
        }
        switch (g->kindValue()) {
            case UILayoutGuide::SafeArea:
            case UILayoutGuide::ReadableContent: {
                layout::Insets ins = insetsOf(guideInsets(owner, g->kindValue()));
                if (!gi) gi = &h.make(g, e.addGuide(oid, ins), true);
                else e.setGuideInsets(gi->id, ins);
                break;
            }
            case UILayoutGuide::Margins: {
                e.setLayoutMargins(oid, insetsOf(objc::send(owner, UIView::sel::layoutMargins)));
                layout::ItemId mid = e.marginsGuide(oid);
                if (!gi || !(gi->id == mid)) gi = &h.make(g, mid, true);
                break;
            }
            case UILayoutGuide::Custom:
                if (!gi) gi = &h.make(g, e.addItem(), true);
                e.setParent(gi->id, oid);
                break;
        }
        gi->owner = oid;
        gi->seen = true;
    }

    // Items that left: their constraints go with them.
    for (auto it = h.items.begin(); it != h.items.end();) {
        if (!it->second.seen) {
            if (e.hasItem(it->second.id)) e.removeItem(it->second.id);
            h.objectByIndex.erase(it->second.id.index);
            it = h.items.erase(it);
        } else {
            ++it;
        }
    }

    // Constraints that left go first: a constraint raised in this pass must not meet one that was
    // deactivated in it.
    {
        std::unordered_set<NSLayoutConstraint*> stillActive;
        for (Use& u : active) stillActive.insert(u.c);
        for (auto it = h.constraints.begin(); it != h.constraints.end();) {
            if (!stillActive.count(it->first) || it->second.ref.lock() != it->first) {
                if (e.hasConstraint(it->second.id)) e.removeConstraint(it->second.id);
                it = h.constraints.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Use& u : active) {
        NSLayoutConstraint* c = u.c;
        EngineHost::Item* a = h.find(u.first.get());
        EngineHost::Item* b = u.second ? h.find(u.second.get()) : nullptr;
        if (!a || (u.second && !b)) continue;
        layout::LayoutConstraint spec;
        spec.firstItem = a->id;
        spec.firstAttribute = layout::Attribute(int(c->firstAttributeValue()));
        spec.relation = layout::Relation(int8_t(std::clamp(c->relationValue(), -1L, 1L)));
        spec.secondItem = b ? b->id : layout::ItemId{};
        spec.secondAttribute = b ? layout::Attribute(int(c->secondAttributeValue())) : layout::Attribute::NotAnAttribute;
        spec.multiplier = c->multiplierValue();
        spec.constant = c->constantValue();
        spec.priority = clampPriority(c->priorityValue());
        auto found = h.constraints.find(c);
        EngineHost::Cons* entry =
            found != h.constraints.end() && found->second.ref.lock() == c ? &found->second : nullptr;
        const layout::LayoutConstraint* cur = entry ? e.constraint(entry->id) : nullptr;
        if (cur && cur->firstItem == spec.firstItem && cur->secondItem == spec.secondItem) {
            if (cur->constant != spec.constant) e.setConstant(entry->id, spec.constant);
            if (e.constraint(entry->id) && e.constraint(entry->id)->priority != spec.priority)
                e.setPriority(entry->id, spec.priority);
        } else {
            if (cur) e.removeConstraint(entry->id);
            EngineHost::Cons& n = h.constraints[c];
            n.ref = c;
            n.id = layout::LayoutConstraintId{};
            h.pending = c;
            n.id = e.addConstraint(spec);
            h.pending = nullptr;
            h.constraintByIndex[n.id.index] = c;
            entry = &n;
        }
        entry->seen = true;
    }
    for (auto it = h.constraints.begin(); it != h.constraints.end();) {
        if (!it->second.seen) {
            if (e.hasConstraint(it->second.id)) e.removeConstraint(it->second.id);
            it = h.constraints.erase(it);
        } else {
            ++it;
        }
    }
    h.changed.clear();
    // A constraint broken earlier is enforced again once it fits; it was logged when it broke.
    e.retryBrokenConstraints();
    e.layout();
    return true;
}

// Hands the engine the new constants and priorities of synced constraints, when nothing else changed
// since the last pass. False when one of them is no longer synced (the caller syncs everything).
bool syncChangedConstraints(EngineHost& h) {
    std::vector<Ref<NSLayoutConstraint>> changed;
    changed.swap(h.changed);
    layout::LayoutEngine& e = h.engine;
    for (const Ref<NSLayoutConstraint>& c : changed) {
        auto found = h.constraints.find(c.get());
        if (found == h.constraints.end() || found->second.ref.lock() != c) return false;
        layout::LayoutConstraintId id = found->second.id;
        const layout::LayoutConstraint* cur = e.constraint(id);
        if (!cur) return false;
        if (cur->constant != c->constantValue()) e.setConstant(id, c->constantValue());
        float p = clampPriority(c->priorityValue());
        if (e.constraint(id) && e.constraint(id)->priority != p) e.setPriority(id, p);
    }
    e.retryBrokenConstraints();
    e.layout();
    return true;
}

// The view whose layout has the engine solve before it places its subviews (see applyEngineFrames).
thread_local UIView* gPlacing = nullptr;

// Marks the superviews of views whose solved frame differs from their frame, and stores the solved
// frames of custom guides. After a full sync every view is compared with its frame; after a sync of
// changed constants only the views whose solved frame changed (nothing else set a frame since the
// last pass, or the sync would have been a full one).
void markChangedFrames(UIView* root, EngineHost& h, bool compareAll) {
    h.engine.framesInParent(h.frames);
    for (auto& [object, it] : h.items) {
        if (object == root) continue;
        layout::Rect f = h.frames[it.id.index];
        bool moved = !it.hasSolved || differs(CGRectMake(it.solved.x, it.solved.y, it.solved.width, it.solved.height), f);
        it.solved = f;
        it.hasSolved = true;
        if (!moved && !compareAll) continue;
        if (it.isGuide) {
            if (auto* g = objc::dyn<UILayoutGuide>(object)) g->setSolvedFrame(CGRectMake(f.x, f.y, f.width, f.height), uikit::key);
            continue;
        }
        auto* v = static_cast<UIView*>(object);
        if (v->superviewValue() == gPlacing) continue;  // places its subviews next
        if (v->superviewValue() && differs(objc::send(v, UIView::sel::frame), f) && v->superviewValue()->layerValue())
            v->superviewValue()->layerValue()->setNeedsLayout();
    }
}

// Brings the engine of the hierarchy up to date for a pass: everything when its structure changed,
// else the constraints whose values changed.
void updateEngine(UIView* root, UIViewLayoutState& L) {
    if (!L.engineDirty && L.host && !L.host->changed.empty()) {
        if (syncChangedConstraints(*L.host)) {
            markChangedFrames(root, *L.host, false);
            return;
        }
        L.engineDirty = true;
    }
    if (!L.engineDirty) return;
    L.engineDirty = false;
    if (!L.host) L.host.reset(new EngineHost);
    if (sync(root, *L.host, false)) markChangedFrames(root, *L.host, true);
}

}  // namespace

namespace {
// The tops of the hierarchies whose layout pass is running on this thread (a layoutIfNeeded from
// inside layoutSubviews lays out the subtree without starting the pass again).
thread_local std::vector<UIView*> gActivePasses;
bool passRunsFor(UIView* root) { return std::find(gActivePasses.begin(), gActivePasses.end(), root) != gActivePasses.end(); }
// Set when a view placed its subviews from a solution older than its own size (see applyEngineFrames).
thread_local bool gSolveAgain = false;
bool refreshSafeAreasFromNotes(UIView* root, std::vector<UIViewLayoutState::GeometryNote>& notes);
void settleNewRootSafeArea(UIView* root);
void layoutRounds(UIView* root);
}  // namespace

void layoutIfNeededFrom(UIView* view) {
    UIView* root = view->rootView();
    if (!passRunsFor(root)) {
        runLayoutPass(root);
        return;
    }
    UIViewLayoutState& L = root->layoutState(uikit::key);
    if (L.host) updateEngine(root, L);
    if (view->layerValue()) view->layerValue()->layoutIfNeeded();
}

void runLayoutPass(UIView* root) {
    if (!root) return;
    Ref<UIView> keep(root);
    gActivePasses.push_back(root);
    struct Pop {
        ~Pop() { gActivePasses.pop_back(); }
    } pop;
    // The rounds of the pass; then scroll views whose geometry changed come to rest, and where one
    // moved (a bar follows its content) the hierarchy lays out again.
    for (int settling = 0; settling < 4; ++settling) {
        layoutRounds(root);
        if (!UIScrollView::settleChangedGeometry(root, uikit::key)) break;
    }
}

namespace {

void layoutRounds(UIView* root) {
    for (int round = 0; round < 4; ++round) {
        UIViewLayoutState& L = root->layoutState(uikit::key);
        // Views ask for an update of their constraints through setNeedsUpdateConstraints, and views
        // join through addSubview: both mark the hierarchy's structure as changed.
        bool structural = L.engineDirty;
        if (structural) objc::send(root, UIView::sel::updateConstraintsIfNeeded);
        updateEngine(root, L);
        gSolveAgain = false;
        settleNewRootSafeArea(root);
        if (root->layerValue()) root->layerValue()->layoutIfNeeded();
        bool solveAgain = std::exchange(gSolveAgain, false);
        // After a structural change (or a frame set by other code while the layers laid out) every
        // view is looked at; otherwise only from the views whose geometry changed.
        UIViewLayoutState& after = root->layoutState(uikit::key);
        // Constraints or intrinsic sizes that code changed while the layers laid out (a data source
        // setting a reused cell's text as its list places the cells) leave the views placed after it
        // with frames of the older solution: the next round solves again and places them.
        solveAgain |= after.engineDirty || (after.host && !after.host->changed.empty());
        std::vector<UIViewLayoutState::GeometryNote> notes;
        notes.swap(after.geometryChanged);
        bool everywhere = structural || after.engineDirty || after.geometryOverflow;
        after.geometryOverflow = false;
        bool changed = everywhere ? refreshSafeAreas(root) : refreshSafeAreasFromNotes(root, notes);
        if (changed) root->layoutState(uikit::key).engineDirty = true;
        if (!changed && !solveAgain) break;
    }
}

}  // namespace

void applyEngineFrames(UIView* view) {
    UIView* root = view->rootView();
    UIViewLayoutState* state = root->layoutStateIfMade(uikit::key);
    // A view that holds constraints and lays out after views joined the hierarchy in this pass (a
    // table's new cells, whose subviews are pinned to them) has the engine solve for them first, as a
    // round that starts after such a change does (the views' updateConstraints, then the engine), so
    // that it places them once, at their solved frames, rather than at none and again next round.
    if (state && state->host && state->engineDirty && !gSolveAgain) {
        const UIViewLayoutState* own = view->layoutStateIfMade(uikit::key);
        if (own && !own->constraints.empty() && passRunsFor(root)) {
            Ref<UIView> keep(view);
            objc::send(root, UIView::sel::updateConstraintsIfNeeded);
            {
                objc::ScopedValue placing(gPlacing, view);
                updateEngine(root, root->layoutState(uikit::key));
            }
            state = root->layoutStateIfMade(uikit::key);
        }
    }
    EngineHost* h = state ? state->host.get() : nullptr;
    if (!h) return;
    // A view whose size other code changed since the engine last solved (a reused cell's content view
    // given its new row's height in this very pass) places its subviews for its old size: the pass
    // takes another round, which solves once for all such views and places their subviews again.
    if (state->engineDirty && !gSolveAgain) {
        EngineHost::Item* own = h->find(view);
        CGSize size = objc::send(view, UIView::sel::bounds).size;
        if (own && own->hasSolved && (std::abs(own->solved.width - size.width) > 0.001 || std::abs(own->solved.height - size.height) > 0.001))
            gSolveAgain = true;
    }
    for (const Ref<UIView>& s : HeldSubviews(view->subviewsValue())) {
        EngineHost::Item* it = h->find(s.get());
        if (!it) continue;
        layout::Rect f = h->engine.frameInParent(it->id);
        if (!differs(layoutFrame(s.get()), f)) continue;
        CGSize before = objc::send(s.get(), UIView::sel::bounds).size;
        {
            objc::ScopedValue applying(gApplyingEngineFrames, true);
            setLayoutFrame(s.get(), CGRectMake(f.x, f.y, f.width, f.height));
        }
        noteGeometryChanged(s.get(), objc::send(s.get(), UIView::sel::bounds).size != before);
    }
}

namespace {
// Notes the view for the next pass's refresh of safe areas without stamping it (a view that asks for
// layout changed no geometry of its own).
void noteForRefresh(UIView* view, bool wholeSubtree) {
    UIViewLayoutState& L = view->rootView()->layoutState(uikit::key);
    if (L.geometryOverflow) return;
    if (L.geometryChanged.size() >= UIViewLayoutState::kMaxGeometryNotes) {
        L.geometryOverflow = true;
        L.geometryChanged.clear();
        return;
    }
    L.geometryChanged.push_back({Weak<UIView>(view), wholeSubtree});
}
}  // namespace

void noteGeometryChanged(UIView* view, bool wholeSubtree) {
    stampGeometry(view);
    noteForRefresh(view, wholeSubtree);
}

void dropConstraintsLeavingWith(UIView* moved, UIView* oldSuperview) {
    // `moved` is already off its superview: a view of its subtree reaches it going up, and any other
    // view reaches the top of the old hierarchy without meeting it. Only the constraints there are
    // looked at, so a move under views that hold none costs no walk of the subtree.
    auto leaving = [moved](UIView* v) {
        for (; v; v = v->superviewValue())
            if (v == moved) return true;
        return false;
    };
    for (UIView* a = oldSuperview; a; a = a->superviewValue()) {
        UIViewLayoutState* state = a->layoutStateIfMade(uikit::key);
        if (!state) continue;
        auto& cs = state->constraints;
        for (auto it = cs.begin(); it != cs.end();) {
            NSLayoutConstraint* c = it->get();
            Ref<NSObject> i1 = c->firstItemValue(), i2 = c->secondItemValue();
            bool goes = (i1 && leaving(viewOfItem(i1))) || (i2 && leaving(viewOfItem(i2)));
            if (goes) {
                c->setContainer(nullptr, uikit::key);
                it = cs.erase(it);
            } else {
                ++it;
            }
        }
    }
}

CGSize fittingSize(UIView* view, CGSize target, float horizontal, float vertical) {
    objc::send(view, UIView::sel::updateConstraintsIfNeeded);
    EngineHost h;
    if (!sync(view, h, true)) {
        CGSize i = objc::send(view, UIView::sel::intrinsicContentSize);
        CGRect b = objc::send(view, UIView::sel::bounds);
        return CGSizeMake(i.width >= 0 ? i.width : b.size.width, i.height >= 0 ? i.height : b.size.height);
    }
    EngineHost::Item* it = h.find(view);
    if (!it) return CGSizeZero;
    layout::Size s = h.engine.fittingSize(it->id, layout::Size{target.width, target.height}, horizontal, vertical);
    return CGSizeMake(s.width, s.height);
}

// Safe areas and margins ----------------------------------------------------------------------------

namespace {
// A refresh of safe areas goes through a hierarchy from the top, and a view's safe area and margins
// follow from its superview's: while it runs, each view's are worked out once and remembered for the
// views below. Nothing they depend on changes during the refresh but through the did-change messages,
// which run the app's code: that code sees nothing remembered, and the refresh starts afresh after it.
// A question for a safe area between passes remembers in the same way while it is answered (a scroll
// view's adjusted inset asks for its own safe area again on the way).
std::atomic<uint64_t> gPassCounter{0};
thread_local uint64_t gActivePass = 0;  // the generation of what is remembered, 0 when nothing is
// Whether what is remembered is being worked out by a refresh, which works out afresh what is kept
// between passes (and keeps it again), rather than taking it.
thread_local bool gRefreshing = false;

// While it lives, a new generation is remembered (a refresh, a question) or nothing is (the app's
// code); the generation before it, if any, starts afresh when it ends.
struct InsetsMemory {
    enum Kind { Refresh, Question, AppCode };
    uint64_t saved = gActivePass;
    bool savedRefreshing = gRefreshing;
    explicit InsetsMemory(Kind kind) {
        gActivePass = kind == AppCode ? 0 : ++gPassCounter;
        gRefreshing = kind == Refresh;
    }
    ~InsetsMemory() {
        gActivePass = saved ? ++gPassCounter : 0;
        gRefreshing = savedRefreshing;
    }
};

template <UIEdgeInsets (*Compute)(UIView*)>
UIEdgeInsets remembered(UIView* v, uint64_t UIViewLayoutState::*pass, UIEdgeInsets UIViewLayoutState::*value) {
    if (!gActivePass) return Compute(v);
    UIViewLayoutState& L = v->layoutState(uikit::key);
    if (L.*pass == gActivePass) return L.*value;
    L.*value = Compute(v);
    L.*pass = gActivePass;
    return L.*value;
}

// What working out a safe area needs to know of an object's class while no method changes (the
// runtime's send epoch): whether it is a window, a scroll view or a controller, and whether the safe
// area (a view's) or the insets a controller adds to its view's are the toolkit's own answers, which
// read nothing but stored values.
enum ClassTrait : uint8_t {
    kWindow = 1,
    kScrollView = 2,
    kController = 4,
    kOwnSafeArea = 8,
    kOwnControllerInsets = 16,
    kOwnLayoutMargins = 32,
};

uint8_t classTraits(id object) {
    uint8_t t = 0;
    if (objc::isKindOfClass(object, UIWindow::class_())) t |= kWindow;
    if (objc::isKindOfClass(object, UIScrollView::class_())) t |= kScrollView;
    if (objc::isKindOfClass(object, UIViewController::class_())) {
        t |= kController;
        if (answersWithOwn<&VCState::_contentOverlayInsets>(object, UIViewController::sel::_contentOverlayInsets) &&
            answersWithOwn<&VCState::additionalSafeAreaInsets>(object, UIViewController::sel::additionalSafeAreaInsets))
            t |= kOwnControllerInsets;
    } else {
        if (answersWithOwn<&UIView::Impl::safeAreaInsets>(object, UIView::sel::safeAreaInsets)) t |= kOwnSafeArea;
        if (answersWithOwn<&UIView::Impl::layoutMargins>(object, UIView::sel::layoutMargins)) t |= kOwnLayoutMargins;
    }
    return t;
}

// A view's traits, kept in its layout state; a controller's, in a small table per thread.
uint8_t traitsOf(UIView* v, UIViewLayoutState& L, uint64_t epoch) {
    if (L.traitsClass != v->isa || L.traitsEpoch != epoch) {
        L.traits = classTraits(v);
        L.traitsClass = v->isa;
        L.traitsEpoch = epoch;
    }
    return L.traits;
}

uint8_t controllerTraitsOf(id object, uint64_t epoch) {
    struct Kept {
        Class cls = nullptr;
        uint64_t epoch = 0;
        uint8_t traits = 0;
    };
    thread_local Kept kept[16];
    // Class records are heap blocks of more than 128 bytes: bit 7 up tells them apart.
    Kept& k = kept[(reinterpret_cast<uintptr_t>(object->isa) >> 7) & 15];
    if (k.cls != object->isa || k.epoch != epoch) k = {object->isa, epoch, classTraits(object)};
    return k.traits;
}

bool hasInset(UIEdgeInsets i) { return i.top > 0 || i.left > 0 || i.bottom > 0 || i.right > 0; }

// The part of its superview's safe area `si` (some edge inset) that a view overlaps. An edge of the
// superview without an inset has no unsafe area: a view that reaches beyond it is not inset for that.
// Where the view lies in its superview is its frame: its bounds' origin (a scroll view's offset) does
// not move it. Its bounds converted would take that origin out and back in one folded translation,
// off by a rounding error at a fractional offset, and a scroll view's safe area, its adjusted inset
// and the offset it rests at would follow a finger by 1e-14 points. A superview's sublayer transform
// or flip (set on its layer) still goes through the conversion.
UIEdgeInsets inheritedSafeArea(UIView* v, UIView* sup, UIEdgeInsets si) {
    CALayer* supLayer = sup->layerValue();
    bool plainSuperlayer = !supLayer || (CATransform3DIsIdentity(supLayer->sublayerTransform()) && !supLayer->isGeometryFlipped());
    CGRect r = plainSuperlayer ? CGRect(objc::send(v, UIView::sel::frame))
                               : CGRect(objc::send(v, UIView::sel::convertRect_toView, objc::send(v, UIView::sel::bounds), sup));
    CGRect safe = UIEdgeInsetsInsetRect(objc::send(sup, UIView::sel::bounds), si);
    constexpr double far = 1e12;
    double x0 = si.left > 0 ? safe.origin.x : -far, y0 = si.top > 0 ? safe.origin.y : -far;
    double x1 = si.right > 0 ? CGRectGetMaxX(safe) : far, y1 = si.bottom > 0 ? CGRectGetMaxY(safe) : far;
    safe = CGRectMake(x0, y0, x1 - x0, y1 - y0);
    auto clamp = [](double x, double hi) { return std::clamp(x, 0.0, std::max(0.0, hi)); };
    return {clamp(safe.origin.y - r.origin.y, r.size.height), clamp(safe.origin.x - r.origin.x, r.size.width),
            clamp((r.origin.y + r.size.height) - (safe.origin.y + safe.size.height), r.size.height),
            clamp((r.origin.x + r.size.width) - (safe.origin.x + safe.size.width), r.size.width)};
}

// One working out of safe areas: the generation remembered, whether a refresh runs it, the send epoch.
struct Pass {
    uint64_t generation;
    bool refreshing;
    uint64_t epoch;
};

// inheritedSafeArea, kept between passes: it follows from the view's frame in its superview, the
// superview's bounds and `si` alone, so it holds while neither view's geometry changed (their ticks),
// the view has the same superview and inherits the same insets, and no method was replaced since. A
// refresh works it out afresh (and keeps it again).
UIEdgeInsets keptInheritedSafeArea(UIView* v, UIViewLayoutState& L, UIView* sup, UIViewLayoutState& S, UIEdgeInsets si,
                                   const Pass& pass) {
    if (!pass.refreshing && L.safeAreaTick && L.safeAreaSends == pass.epoch && L.safeAreaSuper == sup &&
        L.safeAreaInherited == si && L.geometryTick < L.safeAreaTick && S.geometryTick < L.safeAreaTick)
        return L.safeAreaOverlap;
    uint64_t tick = gGeometryClock.load(std::memory_order_relaxed);
    UIEdgeInsets out = inheritedSafeArea(v, sup, si);
    L.safeAreaTick = tick + 1;
    L.safeAreaSends = pass.epoch;
    L.safeAreaSuper = sup;
    L.safeAreaInherited = si;
    L.safeAreaOverlap = out;
    return out;
}

struct SafeArea {
    UIEdgeInsets insets;
    bool inWindow = false;
};

SafeArea resolveSafeArea(UIView* v, const Pass& pass);

// A view inherits the part of its superview's safe area that it overlaps (the window's comes from its
// scene). A controller's root view then reaches, edge by edge, at least what its container lays over
// it, plus the controller's additional insets: max(inherited, overlay) + additional. A view in no
// window has none.
SafeArea workOutSafeArea(UIView* v, UIViewLayoutState& L, const Pass& pass) {
    if (traitsOf(v, L, pass.epoch) & kWindow) return {static_cast<UIWindow*>(v)->windowSafeAreaInsets(), true};
    UIView* sup = v->superviewValue();
    if (!sup) return {};
    UIViewLayoutState& S = sup->layoutState(uikit::key);
    uint8_t up = traitsOf(sup, S, pass.epoch);
    SafeArea s = (up & kOwnSafeArea) ? resolveSafeArea(sup, pass)
                                     : SafeArea{objc::send(sup, UIView::sel::safeAreaInsets), sup->windowValue() != nullptr};
    if (!s.inWindow) return {};
    UIEdgeInsets si = s.insets;
    // A scroll view that insets its content by the safe area (its adjusted content inset) leaves
    // that part out of its content's safe area: a row scrolled under a bar is not inset again.
    // (The part is the same for each subview while a generation is remembered.)
    if (up & kScrollView) {
        if (S.adjustPass != pass.generation) {
            auto* scroll = static_cast<UIScrollView*>(sup);
            UIEdgeInsets a = scroll->adjustedContentInset(), c = scroll->contentInset();
            S.passAdjust = {a.top - c.top, a.left - c.left, a.bottom - c.bottom, a.right - c.right};
            S.adjustPass = pass.generation;
        }
        si.top = std::max(0.0, si.top - S.passAdjust.top);
        si.left = std::max(0.0, si.left - S.passAdjust.left);
        si.bottom = std::max(0.0, si.bottom - S.passAdjust.bottom);
        si.right = std::max(0.0, si.right - S.passAdjust.right);
    }
    // A superview whose edges have no inset leaves none to inherit, wherever the view lies (content
    // scrolled out of a scroll view's bounds, a content view larger than its cell for a moment): so
    // most views (those in a row, in a bar, under a container's own views) need not be placed in it.
    UIEdgeInsets out{};
    if (hasInset(si)) out = keptInheritedSafeArea(v, L, sup, S, si, pass);
    Ref<NSObject> delegate = v->viewDelegateValue(uikit::key);
    if (!delegate) return {out, true};
    uint8_t vc = controllerTraitsOf(delegate.get(), pass.epoch);
    if (!(vc & kController)) return {out, true};
    auto* controller = static_cast<UIViewController*>(static_cast<NSObject*>(delegate.get()));
    bool own = vc & kOwnControllerInsets;
    UIEdgeInsets overlay = own ? VCState::contentOverlayInsets_(controller)
                               : objc::send(controller, UIViewController::sel::_contentOverlayInsets);
    UIEdgeInsets additional = own ? VCState::additionalSafeAreaInsets_(controller)
                                  : objc::send(controller, UIViewController::sel::additionalSafeAreaInsets);
    out.top = std::max(out.top, overlay.top) + additional.top;
    out.left = std::max(out.left, overlay.left) + additional.left;
    out.bottom = std::max(out.bottom, overlay.bottom) + additional.bottom;
    out.right = std::max(out.right, overlay.right) + additional.right;
    return {out, true};
}

// A view's safe area while a generation is remembered: worked out once per generation.
SafeArea resolveSafeArea(UIView* v, const Pass& pass) {
    UIViewLayoutState& L = v->layoutState(uikit::key);
    if (L.safeAreaPass == pass.generation) return {L.passSafeArea, L.passInWindow};
    SafeArea r = workOutSafeArea(v, L, pass);
    L.passSafeArea = r.insets;
    L.passInWindow = r.inWindow;
    L.safeAreaPass = pass.generation;
    return r;
}

SafeArea resolveSafeArea(UIView* v) {
    return resolveSafeArea(v, Pass{gActivePass, gRefreshing, objc::sendEpoch.load(std::memory_order_acquire)});
}
}  // namespace

UIEdgeInsets computeSafeAreaInsets(UIView* v) {
    if (gActivePass) return resolveSafeArea(v).insets;
    InsetsMemory question(InsetsMemory::Question);
    return resolveSafeArea(v).insets;
}

namespace {
// What the safe area's and the margins' getters answer, without a send where they are the toolkit's own.
uint8_t ownTraits(UIView* v) { return traitsOf(v, v->layoutState(uikit::key), objc::sendEpoch.load(std::memory_order_acquire)); }

UIEdgeInsets safeAreaOf(UIView* v) {
    return (ownTraits(v) & kOwnSafeArea) ? computeSafeAreaInsets(v) : objc::send(v, UIView::sel::safeAreaInsets);
}

UIEdgeInsets marginsOf(UIView* v) {
    return (ownTraits(v) & kOwnLayoutMargins)
               ? remembered<effectiveLayoutMargins>(v, &UIViewLayoutState::marginsPass, &UIViewLayoutState::passMargins)
               : objc::send(v, UIView::sel::layoutMargins);
}

UIEdgeInsets workOutMargins(UIView* v, UIViewLayoutState& L, const UIEdgeInsets* safeArea);
}  // namespace

UIEdgeInsets effectiveLayoutMargins(UIView* v) { return workOutMargins(v, v->layoutState(uikit::key), nullptr); }

namespace {
// The view's margins; `safeArea`, when given, is the view's safe area as safeAreaOf answers it now.
UIEdgeInsets workOutMargins(UIView* v, UIViewLayoutState& L, const UIEdgeInsets* safeArea) {
    UIEdgeInsets m = L.rawMargins;
    // A controller's root view keeps at least the system's minimum margins on its sides unless its
    // controller opts out; smaller margins set on it are not used.
    if (Ref<NSObject> vc = v->viewDelegateValue(uikit::key)) {
        const auto& respects = UIViewController::sel::viewRespectsSystemMinimumLayoutMargins;
        const auto& minimum = UIViewController::sel::systemMinimumLayoutMargins;
        if (objc::send(vc.get(), NSObject::sel::respondsToSelector, respects.sel()) && objc::send(vc.get(), respects)) {
            NSDirectionalEdgeInsets sys = objc::send(vc.get(), minimum);
            m.top = std::max(m.top, sys.top);
            m.left = std::max(m.left, sys.leading);
            m.bottom = std::max(m.bottom, sys.bottom);
            m.right = std::max(m.right, sys.trailing);
        }
    }
    if (L.insetsMarginsFromSafeArea) {
        UIEdgeInsets sa = safeArea ? *safeArea : safeAreaOf(v);
        m.top += sa.top;
        m.left += sa.left;
        m.bottom += sa.bottom;
        m.right += sa.right;
    }
    if (L.preservesSuperviewMargins && v->superviewValue()) {
        UIEdgeInsets sm = marginsOf(v->superviewValue());
        CGRect f = objc::send(v, UIView::sel::frame);
        CGRect sb = objc::send(v->superviewValue(), UIView::sel::bounds);
        m.left = std::max(m.left, sm.left - (f.origin.x - sb.origin.x));
        m.top = std::max(m.top, sm.top - (f.origin.y - sb.origin.y));
        m.right = std::max(m.right, sm.right - ((sb.origin.x + sb.size.width) - (f.origin.x + f.size.width)));
        m.bottom = std::max(m.bottom, sm.bottom - ((sb.origin.y + sb.size.height) - (f.origin.y + f.size.height)));
    }
    if (L.marginsFollowReadable) {
        CGRect b = objc::send(v, UIView::sel::bounds);
        double avail = b.size.width - m.left - m.right;
        if (avail > 672) {
            double extra = (avail - 672) / 2;
            m.left += extra;
            m.right += extra;
        }
    }
    return m;
}
}  // namespace

UIEdgeInsets guideInsets(UIView* v, UILayoutGuide::Kind kind) {
    switch (kind) {
        case UILayoutGuide::SafeArea: return objc::send(v, UIView::sel::safeAreaInsets);
        case UILayoutGuide::Margins: return objc::send(v, UIView::sel::layoutMargins);
        case UILayoutGuide::ReadableContent: {
            UIEdgeInsets m = objc::send(v, UIView::sel::layoutMargins);
            CGRect b = objc::send(v, UIView::sel::bounds);
            double avail = b.size.width - m.left - m.right;
            if (avail > 672) {
                double extra = (avail - 672) / 2;
                m.left += extra;
                m.right += extra;
            }
            return m;
        }
        case UILayoutGuide::Custom: break;
    }
    return {};
}

namespace {

// Compares one view's safe area and margins with what it had, and tells the view and its controller of
// a change; answers whether either changed.
bool refreshSafeArea(UIView* v) {
    bool changed = false;
    UIViewLayoutState& L = v->layoutState(uikit::key);
    if (!L.safeAreaSeenInWindow && v->windowValue()) L.safeAreaSeenInWindow = true;
    uint8_t traits = traitsOf(v, L, objc::sendEpoch.load(std::memory_order_acquire));
    UIEdgeInsets sa = (traits & kOwnSafeArea) ? computeSafeAreaInsets(v) : objc::send(v, UIView::sel::safeAreaInsets);
    // The margins go on from this safe area while it is what the view answers: the toolkit's own
    // answer, in the same generation (telling of a change runs the app's code, after which it is
    // asked again).
    uint64_t generation = gActivePass;
    bool ownSafeArea = traits & kOwnSafeArea;
    if (sa != L.lastSafeArea) {
        L.lastSafeArea = sa;
        {
            InsetsMemory appCode(InsetsMemory::AppCode);
            objc::send(v, UIView::sel::safeAreaInsetsDidChange);
            relayToViewDelegate(v, UIViewController::sel::viewSafeAreaInsetsDidChange);
        }
        changed = true;
        if (v->layerValue()) v->layerValue()->setNeedsLayout();
    }
    UIEdgeInsets m;
    if (!(traitsOf(v, L, objc::sendEpoch.load(std::memory_order_acquire)) & kOwnLayoutMargins)) {
        m = objc::send(v, UIView::sel::layoutMargins);
    } else if (gActivePass && L.marginsPass == gActivePass) {
        m = L.passMargins;
    } else {
        m = workOutMargins(v, L, ownSafeArea && generation == gActivePass ? &sa : nullptr);
        L.passMargins = m;
        L.marginsPass = gActivePass;
    }
    if (!L.safeAreaKnown) {
        L.safeAreaKnown = true;
        L.lastMargins = m;
    } else if (m != L.lastMargins) {
        L.lastMargins = m;
        {
            InsetsMemory appCode(InsetsMemory::AppCode);
            objc::send(v, UIView::sel::layoutMarginsDidChange);
            relayToViewDelegate(v, UIViewController::sel::viewLayoutMarginsDidChange);
        }
        changed = true;
        if (v->layerValue()) v->layerValue()->setNeedsLayout();
    }
    return changed;
}

// A view's safe area and margins follow from its superview's, its frame in it, its size and its
// controller; the top view's from its window's scene. So after a pass that changed no structure,
// only the top view and the noted views can have new ones, and below them only as far as a view's
// own safe area, margins or size changed.
bool refreshSafeAreasFromNotes(UIView* root, std::vector<UIViewLayoutState::GeometryNote>& notes) {
    InsetsMemory remembering(InsetsMemory::Refresh);
    bool changed = false;
    std::vector<std::pair<Ref<UIView>, bool>> stack;
    stack.emplace_back(root, false);
    for (auto& n : notes)
        if (Ref<UIView> v = n.view.lock(); v && v->rootView() == root) stack.emplace_back(v, n.wholeSubtree);
    while (!stack.empty()) {
        auto [v, whole] = std::move(stack.back());
        stack.pop_back();
        bool c = refreshSafeArea(v.get());
        changed |= c;
        if (c || whole)
            for (auto& sub : v->subviewsValue()) stack.emplace_back(sub, whole);
    }
    return changed;
}

}  // namespace

bool refreshSafeAreas(UIView* root) {
    InsetsMemory remembering(InsetsMemory::Refresh);
    bool changed = false;
    std::vector<UIView*> found;
    collect(root, found);
    // Telling a view of its change runs the app's code and the bars', which can take views out of
    // the tree and free them (a scroll view's new inset moves its offset, and the navigation bar
    // rebuilds its buttons): the views are held while the pass goes, and one taken out is left.
    std::vector<Ref<UIView>> views(found.begin(), found.end());
    for (const Ref<UIView>& v : views)
        if (v.get() == root || v->rootView() == root) changed |= refreshSafeArea(v.get());
    if (changed) root->layoutState(uikit::key).engineDirty = true;
    return changed;
}

// A view that comes into a window (a pushed or presented controller's view, a table's new cells)
// learns its safe area as soon as its superview has laid it out, before its own layout: its
// controller hears viewSafeAreaInsetsDidChange before viewWillLayoutSubviews, what the view does on
// hearing it (a scroll view adjusting its content inset) is laid out with it, and the refresh after
// the pass finds nothing changed, so the view is not laid out a second time for it. Constraints to the
// view's guides or margins are solved again at once, so that its layoutSubviews places its subviews
// by them. A view whose safe area is still the none it started with is left to that refresh, which
// takes note of its margins. Later changes (a bar that comes or goes, a rotation) reach views that
// were in a window already through the refresh after the pass, which lays them out again.
namespace {
// Answers whether the view's safe area changed (and was told).
bool settleNewSafeArea(UIView* view, UIView* root) {
    UIViewLayoutState& L = view->layoutState(uikit::key);
    if (L.safeAreaSeenInWindow) return false;
    uint8_t traits = traitsOf(view, L, objc::sendEpoch.load(std::memory_order_acquire));
    if (!(traits & kOwnSafeArea)) return false;
    if (computeSafeAreaInsets(view) == L.lastSafeArea) {
        L.safeAreaSeenInWindow = true;
        return false;
    }
    if (!refreshSafeArea(view)) return false;
    UIViewLayoutState& own = view->layoutState(uikit::key);
    if (own.safeAreaGuide || own.marginsGuide || own.readableGuide || own.usesMarginAttributes) {
        UIViewLayoutState& R = root->layoutState(uikit::key);
        R.engineDirty = true;
        updateEngine(root, R);
    }
    return true;
}

// Before a pass lays out its top view.
void settleNewRootSafeArea(UIView* root) {
    if (root->layoutState(uikit::key).safeAreaSeenInWindow || !root->windowValue()) return;
    InsetsMemory remembering(InsetsMemory::Question);
    settleNewSafeArea(root, root);
}

// After a view's layout in a pass: the safe areas of its subviews new to the window.
void settleNewSafeAreasBelow(UIView* view) {
    if (gActivePasses.empty()) return;
    const auto& subviews = view->subviewsValue();
    if (std::all_of(subviews.begin(), subviews.end(), [](const Ref<UIView>& s) { return s->layoutState(uikit::key).safeAreaSeenInWindow; }))
        return;
    if (!view->windowValue()) return;
    // Under a view that has no safe area, a subview that no controller adds insets to has none
    // either: as it had none before, nothing changed. (Should the view's safe area change later in
    // the pass, the refresh after it tells the view and its subviews.)
    UIViewLayoutState& V = view->layoutState(uikit::key);
    if (V.safeAreaSeenInWindow && !hasInset(V.lastSafeArea)) {
        bool rest = false;
        for (const Ref<UIView>& s : subviews) {
            UIViewLayoutState& S = s->layoutState(uikit::key);
            if (S.safeAreaSeenInWindow) continue;
            if (s->hasViewDelegate(uikit::key) || hasInset(S.lastSafeArea)) rest = true;
            else S.safeAreaSeenInWindow = true;
        }
        if (!rest) return;
    }
    UIView* root = view->rootView();
    if (!passRunsFor(root)) return;
    // The subviews share their superview's safe area, worked out once for them (telling a view of a
    // change runs the app's code, after which it is worked out again). Telling a view can also move
    // views: each is held, and one moved is left.
    InsetsMemory remembering(InsetsMemory::Question);
    for (const Ref<UIView>& s : HeldSubviews(subviews))
        if (s->superviewValue() == view) settleNewSafeArea(s.get(), root);
}
}  // namespace

// The messages ------------------------------------------------------------------------------------

}  // namespace uikit

using namespace uikit;

// UIView's layout bodies ----------------------------------------------------------------------------

void UIView::Impl::setNeedsLayout(UIView* self) {
    if (self->layer_) self->layer_->setNeedsLayout();
    noteForRefresh(self, true);  // what asks for layout may have changed the safe areas below
}

void UIView::Impl::layoutIfNeeded(UIView* self) { layoutIfNeededFrom(self); }

void UIView::Impl::layoutSubviews(UIView* self) { applyEngineFrames(self); }

void UIView::Impl::layoutSublayersOfLayer(UIView* self, CALayer* layer) {
    if (layer != self->layer_.get()) return;
    static const objc::Sel<void()> willLayout{"viewWillLayoutSubviews"}, didLayout{"viewDidLayoutSubviews"};
    Ref<NSObject> vc = self->viewDelegate_.lock();
    if (vc && objc::send(vc.get(), NSObject::sel::respondsToSelector, willLayout.sel())) objc::send(vc.get(), willLayout);
    objc::send(self, UIView::sel::layoutSubviews);
    if (vc && objc::send(vc.get(), NSObject::sel::respondsToSelector, didLayout.sel())) objc::send(vc.get(), didLayout);
    settleNewSafeAreasBelow(self);
}

CGSize UIView::Impl::sizeThatFits(UIView* self, CGSize) { return objc::send(self, UIView::sel::bounds).size; }

void UIView::Impl::sizeToFit(UIView* self) {
    CGRect f = objc::send(self, UIView::sel::frame);
    f.size = objc::send(self, UIView::sel::sizeThatFits, objc::send(self, UIView::sel::bounds).size);
    objc::send(self, UIView::sel::setFrame, f);
}

Ref<NSArray> UIView::Impl::constraints(UIView* self) {
    NSArray::Items items;
    if (self->lay_)
        for (auto& c : self->lay_->constraints) items.emplace_back(c.get());
    return NSArray::arrayWithVector(std::move(items));
}

void UIView::Impl::addConstraint(UIView* self, NSLayoutConstraint* c) {
    if (!c) return;
    Ref<NSLayoutConstraint> keep(c);
    if (Ref<UIView> old = c->containerValue(uikit::key)) {
        if (old.get() == self) return;
        auto& cs = old->lay().constraints;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [&](const Ref<NSLayoutConstraint>& k) { return k.get() == c; }),
                 cs.end());
        markLayoutDirty(old);
    }
    self->lay().constraints.push_back(keep);
    c->setContainer(self, uikit::key);
    markLayoutDirty(self);
    if (self->layer_) self->layer_->setNeedsLayout();
}

void UIView::Impl::addConstraints(UIView* self, NSArray* cs) {
    if (!cs) return;
    for (auto* c : cs->of<NSLayoutConstraint>()) objc::send(self, UIView::sel::addConstraint, c);
}

void UIView::Impl::removeConstraint(UIView* self, NSLayoutConstraint* c) {
    if (!c || !self->lay_) return;
    auto& cs = self->lay_->constraints;
    auto it = std::find_if(cs.begin(), cs.end(), [&](const Ref<NSLayoutConstraint>& k) { return k.get() == c; });
    if (it == cs.end()) return;
    Ref<NSLayoutConstraint> keep(c);
    cs.erase(it);
    if (c->containerValue(uikit::key) == self) c->setContainer(nullptr, uikit::key);
    markLayoutDirty(self);
    if (self->layer_) self->layer_->setNeedsLayout();
}

void UIView::Impl::removeConstraints(UIView* self, NSArray* cs) {
    if (!cs) return;
    for (auto* c : cs->of<NSLayoutConstraint>()) objc::send(self, UIView::sel::removeConstraint, c);
}

bool UIView::Impl::translatesAutoresizingMaskIntoConstraints(UIView* self) {
    return self->lay_ ? self->lay_->translatesAutoresizing : true;
}

void UIView::Impl::setTranslatesAutoresizingMaskIntoConstraints(UIView* self, bool t) {
    self->lay().translatesAutoresizing = t;
    markLayoutDirty(self);
}

void UIView::Impl::updateConstraints(UIView*) {}

void UIView::Impl::updateConstraintsIfNeeded(UIView* self) {
    for (const Ref<UIView>& s : HeldSubviews(self->subviews_)) objc::send(s.get(), UIView::sel::updateConstraintsIfNeeded);
    if (self->lay().needsUpdateConstraints) {
        self->lay().needsUpdateConstraints = false;
        objc::send(self, UIView::sel::updateConstraints);
        markLayoutDirty(self);
    }
}

void UIView::Impl::setNeedsUpdateConstraints(UIView* self) {
    self->lay().needsUpdateConstraints = true;
    markLayoutDirty(self);
    if (self->layer_) self->layer_->setNeedsLayout();
}

bool UIView::Impl::needsUpdateConstraints(UIView* self) {
    return self->lay_ ? self->lay_->needsUpdateConstraints : true;
}

CGSize UIView::Impl::intrinsicContentSize(UIView*) {
    return CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric);
}

void UIView::Impl::invalidateIntrinsicContentSize(UIView* self) {
    if (UIViewLayoutState* L = self->layoutStateIfMade(uikit::key)) L->contentTick = nextLayoutTick();
    markLayoutDirty(self);
    if (self->superview_ && self->superview_->layer_) self->superview_->layer_->setNeedsLayout();
}

float UIView::Impl::contentHuggingPriorityForAxis(UIView* self, long axis) {
    return self->lay_ ? self->lay_->hugging[axis ? 1 : 0] : UILayoutPriorityDefaultLow;
}

void UIView::Impl::setContentHuggingPriority_forAxis(UIView* self, float p, long axis) {
    self->lay().hugging[axis ? 1 : 0] = p;
    markLayoutDirty(self);
}

float UIView::Impl::contentCompressionResistancePriorityForAxis(UIView* self, long axis) {
    return self->lay_ ? self->lay_->compression[axis ? 1 : 0] : UILayoutPriorityDefaultHigh;
}

void UIView::Impl::setContentCompressionResistancePriority_forAxis(UIView* self, float p, long axis) {
    self->lay().compression[axis ? 1 : 0] = p;
    markLayoutDirty(self);
}

CGSize UIView::Impl::systemLayoutSizeFittingSize(UIView* self, CGSize target) {
    return objc::send(self, UIView::sel::systemLayoutSizeFittingSize_priorities, target, UILayoutPriorityFittingSizeLevel,
                      UILayoutPriorityFittingSizeLevel);
}

CGSize UIView::Impl::systemLayoutSizeFittingSize_priorities(UIView* self, CGSize target, float h, float v) {
    return fittingSize(self, target, h, v);
}

UIEdgeInsets UIView::Impl::alignmentRectInsets(UIView*) { return UIEdgeInsetsZero; }

bool UIView::Impl::hasAmbiguousLayout(UIView*) { return NO; }

bool UIView::Impl::_needsDoubleUpdateConstraintsPass(UIView*) { return NO; }

CGFloat UIView::Impl::_intrinsicHeightForWidth(UIView* self, CGFloat w) {
    return objc::send(self, UIView::sel::sizeThatFits, CGSizeMake(w, kUnboundedLength)).height;
}

CGFloat UIView::Impl::_firstBaselineOffsetFromTop(UIView*) { return CGFloat(-1); }

CGFloat UIView::Impl::_baselineOffsetFromBottom(UIView*) { return CGFloat(-1); }

void UIView::Impl::addLayoutGuide(UIView* self, UILayoutGuide* g) {
    if (!g) return;
    g->setOwner(self, UILayoutGuide::Custom, uikit::key);
    auto& gs = self->lay().guides;
    if (std::none_of(gs.begin(), gs.end(), [&](const Ref<UILayoutGuide>& k) { return k.get() == g; }))
        gs.emplace_back(g);
    markLayoutDirty(self);
}

void UIView::Impl::removeLayoutGuide(UIView* self, UILayoutGuide* g) {
    if (!g || !self->lay_) return;
    Ref<UILayoutGuide> keep(g);
    auto& gs = self->lay_->guides;
    gs.erase(std::remove_if(gs.begin(), gs.end(), [&](const Ref<UILayoutGuide>& k) { return k.get() == g; }), gs.end());
    for (UIView* a = self; a; a = a->superview_) {
        if (!a->lay_) continue;
        auto& cs = a->lay_->constraints;
        for (auto it = cs.begin(); it != cs.end();) {
            if ((*it)->firstItemValue() == g || (*it)->secondItemValue() == g) {
                (*it)->setContainer(nullptr, uikit::key);
                it = cs.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (g->ownerValue() == self) g->setOwner(nullptr, g->kindValue(), uikit::key);
    markLayoutDirty(self);
}

Ref<NSArray> UIView::Impl::layoutGuides(UIView* self) {
    NSArray::Items items;
    if (self->lay_) {
        for (auto& g : self->lay_->guides) items.emplace_back(g.get());
        for (auto* g : {self->lay_->safeAreaGuide.get(), self->lay_->marginsGuide.get(), self->lay_->readableGuide.get()})
            if (g) items.emplace_back(g);
    }
    return NSArray::arrayWithVector(std::move(items));
}

UIEdgeInsets UIView::Impl::safeAreaInsets(UIView* self) { return computeSafeAreaInsets(self); }

void UIView::Impl::safeAreaInsetsDidChange(UIView*) {}

void UIView::Impl::layoutMarginsDidChange(UIView*) {}

UIEdgeInsets UIView::Impl::layoutMargins(UIView* self) {
    return remembered<effectiveLayoutMargins>(self, &UIViewLayoutState::marginsPass, &UIViewLayoutState::passMargins);
}

void UIView::Impl::setLayoutMargins(UIView* self, UIEdgeInsets m) {
    UIViewLayoutState& L = self->lay();
    if (L.rawMargins == m) return;
    L.rawMargins = m;
    markLayoutDirty(self);
    if (self->layer_) self->layer_->setNeedsLayout();
    L.lastMargins = objc::send(self, UIView::sel::layoutMargins);
    L.safeAreaKnown = true;
    objc::send(self, UIView::sel::layoutMarginsDidChange);
    relayToViewDelegate(self, UIViewController::sel::viewLayoutMarginsDidChange);
}

UIEdgeInsets UIView::Impl::_rawLayoutMargins(UIView* self) { return self->lay().rawMargins; }

NSDirectionalEdgeInsets UIView::Impl::directionalLayoutMargins(UIView* self) {
    UIEdgeInsets m = objc::send(self, UIView::sel::layoutMargins);
    return NSDirectionalEdgeInsets{m.top, m.left, m.bottom, m.right};
}

void UIView::Impl::setDirectionalLayoutMargins(UIView* self, NSDirectionalEdgeInsets d) {
    objc::send(self, UIView::sel::setLayoutMargins, UIEdgeInsets{d.top, d.leading, d.bottom, d.trailing});
}

bool UIView::Impl::preservesSuperviewLayoutMargins(UIView* self) { return self->lay().preservesSuperviewMargins; }

void UIView::Impl::setPreservesSuperviewLayoutMargins(UIView* self, bool p) {
    self->lay().preservesSuperviewMargins = p;
    markLayoutDirty(self);
}

bool UIView::Impl::insetsLayoutMarginsFromSafeArea(UIView* self) { return self->lay().insetsMarginsFromSafeArea; }

void UIView::Impl::setInsetsLayoutMarginsFromSafeArea(UIView* self, bool i) {
    self->lay().insetsMarginsFromSafeArea = i;
    markLayoutDirty(self);
}

bool UIView::Impl::layoutMarginsFollowReadableWidth(UIView* self) { return self->lay().marginsFollowReadable; }

void UIView::Impl::setLayoutMarginsFollowReadableWidth(UIView* self, bool f) {
    self->lay().marginsFollowReadable = f;
    markLayoutDirty(self);
}

UILayoutGuide* UIView::Impl::systemGuide(UIView* self, Ref<UILayoutGuide>& slot, UILayoutGuide::Kind kind,
                                         NSString* identifier) {
    if (!slot) {
        slot = ref_cast<UILayoutGuide>(objc::init(UILayoutGuide::alloc(), NSObject::sel::init));
        slot->setUpSystemGuide(kind, self, identifier, key);
    }
    return slot.get();
}

UILayoutGuide* UIView::Impl::safeAreaLayoutGuide(UIView* self) {
    return systemGuide(self, self->lay().safeAreaGuide, UILayoutGuide::SafeArea, "UIViewSafeAreaLayoutGuide"_ns);
}

UILayoutGuide* UIView::Impl::layoutMarginsGuide(UIView* self) {
    return systemGuide(self, self->lay().marginsGuide, UILayoutGuide::Margins, "UIViewLayoutMarginsGuide"_ns);
}

UILayoutGuide* UIView::Impl::readableContentGuide(UIView* self) {
    return systemGuide(self, self->lay().readableGuide, UILayoutGuide::ReadableContent,
                       "UIViewReadableContentGuide"_ns);
}

// The tables --------------------------------------------------------------------------------------

void UIView::Impl::registerLayout(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(setNeedsLayout),
        OBJC_METHOD(layoutIfNeeded),
        OBJC_METHOD(layoutSubviews),
        // The layer's layout: the controller hears of it around layoutSubviews.
        objc::method<&Impl::layoutSublayersOfLayer>(CALayer::sel::layoutSublayersOfLayer),
        OBJC_METHOD(sizeThatFits),
        OBJC_METHOD(sizeToFit),
        // Constraints.
        OBJC_METHOD(constraints),
        OBJC_METHOD(addConstraint),
        OBJC_METHOD(addConstraints),
        OBJC_METHOD(removeConstraint),
        OBJC_METHOD(removeConstraints),
        OBJC_METHOD(translatesAutoresizingMaskIntoConstraints),
        OBJC_METHOD(setTranslatesAutoresizingMaskIntoConstraints),
        OBJC_METHOD(updateConstraints),
        OBJC_METHOD(updateConstraintsIfNeeded),
        OBJC_METHOD(setNeedsUpdateConstraints),
        OBJC_METHOD(needsUpdateConstraints),
        OBJC_METHOD(intrinsicContentSize),
        OBJC_METHOD(invalidateIntrinsicContentSize),
        OBJC_METHOD(contentHuggingPriorityForAxis),
        OBJC_METHOD(setContentHuggingPriority_forAxis),
        OBJC_METHOD(contentCompressionResistancePriorityForAxis),
        OBJC_METHOD(setContentCompressionResistancePriority_forAxis),
        OBJC_METHOD(systemLayoutSizeFittingSize),
        OBJC_METHOD(systemLayoutSizeFittingSize_priorities),
        OBJC_METHOD(alignmentRectInsets),
        OBJC_METHOD(hasAmbiguousLayout),
        OBJC_METHOD(_needsDoubleUpdateConstraintsPass),
        OBJC_METHOD(_intrinsicHeightForWidth),
        OBJC_METHOD(_firstBaselineOffsetFromTop),
        OBJC_METHOD(_baselineOffsetFromBottom),
        // Guides.
        OBJC_METHOD(addLayoutGuide),
        OBJC_METHOD(removeLayoutGuide),
        OBJC_METHOD(layoutGuides),
    });
}

void UIView::Impl::registerGuidesAndMargins(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(safeAreaLayoutGuide),
        OBJC_METHOD(layoutMarginsGuide),
        OBJC_METHOD(readableContentGuide),
        // Safe area and margins.
        OBJC_METHOD(safeAreaInsets),
        OBJC_METHOD(safeAreaInsetsDidChange),
        OBJC_METHOD(layoutMarginsDidChange),
        OBJC_METHOD(layoutMargins),
        OBJC_METHOD(setLayoutMargins),
        OBJC_METHOD(_rawLayoutMargins),
        OBJC_METHOD(directionalLayoutMargins),
        OBJC_METHOD(setDirectionalLayoutMargins),
        OBJC_METHOD(preservesSuperviewLayoutMargins),
        OBJC_METHOD(setPreservesSuperviewLayoutMargins),
        OBJC_METHOD(insetsLayoutMarginsFromSafeArea),
        OBJC_METHOD(setInsetsLayoutMarginsFromSafeArea),
        OBJC_METHOD(layoutMarginsFollowReadableWidth),
        OBJC_METHOD(setLayoutMarginsFollowReadableWidth),
    });

    NSLayoutAnchorAddGetters(cls, true);
}

namespace uikit {

CGRect layoutFrame(UIView* v) {
    CALayer* layer = v->layerValue();
    if (!layer || layer->hasIdentityTransformValue()) return objc::send(v, UIView::sel::frame);
    CGRect b = objc::send(v, UIView::sel::bounds);
    CGPoint c = objc::send(v, UIView::sel::center), anchor = objc::send(layer, CALayer::sel::anchorPoint);
    return CGRectMake(c.x - anchor.x * b.size.width, c.y - anchor.y * b.size.height, b.size.width, b.size.height);
}
void setLayoutFrame(UIView* v, CGRect f) {
    CALayer* layer = v->layerValue();
    if (!layer || layer->hasIdentityTransformValue()) return objc::send(v, UIView::sel::setFrame, f);
    CGRect b = objc::send(v, UIView::sel::bounds);
    b.size = f.size;
    CGPoint anchor = objc::send(layer, CALayer::sel::anchorPoint);
    objc::send(v, UIView::sel::setBounds, b);
    objc::send(v, UIView::sel::setCenter, CGPointMake(f.origin.x + anchor.x * f.size.width, f.origin.y + anchor.y * f.size.height));
}

}  // namespace uikit
