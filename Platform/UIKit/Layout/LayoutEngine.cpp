// Items, attributes and the constraints the toolkit implies, over the simplex solver.
#include "UIKit/Layout/LayoutEngine.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Foundation/NSLog.h"

namespace layout {

// Used by describe() to spell an attribute in the log and in describe texts. The switch has no
// default, and a value outside the enum falls through to "?".
const char* attributeName(Attribute attribute) {
    switch (attribute) {
        case Attribute::NotAnAttribute: return "notAnAttribute";
        case Attribute::Left: return "left";
        case Attribute::Right: return "right";
        case Attribute::Top: return "top";
        case Attribute::Bottom: return "bottom";
        case Attribute::Leading: return "leading";
        case Attribute::Trailing: return "trailing";
        case Attribute::Width: return "width";
        case Attribute::Height: return "height";
        case Attribute::CenterX: return "centerX";
        case Attribute::CenterY: return "centerY";
        case Attribute::LastBaseline: return "lastBaseline";
        case Attribute::FirstBaseline: return "firstBaseline";
        case Attribute::LeftMargin: return "leftMargin";
        case Attribute::RightMargin: return "rightMargin";
        case Attribute::TopMargin: return "topMargin";
        case Attribute::BottomMargin: return "bottomMargin";
        case Attribute::LeadingMargin: return "leadingMargin";
        case Attribute::TrailingMargin: return "trailingMargin";
        case Attribute::CenterXWithinMargins: return "centerXWithinMargins";
        case Attribute::CenterYWithinMargins: return "centerYWithinMargins";
    }
    return "?";
}

namespace {

// Tests the enum's numeric range, so it holds as long as the margin attributes stay in one
// unbroken run from LeftMargin to CenterYWithinMargins. A plain attribute placed between them
// would be sent to the margins guide.
bool isMarginAttribute(Attribute a) {
    return static_cast<int>(a) >= static_cast<int>(Attribute::LeftMargin) &&
           static_cast<int>(a) <= static_cast<int>(Attribute::CenterYWithinMargins);
}

// The plain attribute that a margin attribute names on the margins guide.
Attribute unmargined(Attribute a) {
    switch (a) {
        case Attribute::LeftMargin: return Attribute::Left;
        case Attribute::RightMargin: return Attribute::Right;
        case Attribute::TopMargin: return Attribute::Top;
        case Attribute::BottomMargin: return Attribute::Bottom;
        case Attribute::LeadingMargin: return Attribute::Leading;
        case Attribute::TrailingMargin: return Attribute::Trailing;
        case Attribute::CenterXWithinMargins: return Attribute::CenterX;
        case Attribute::CenterYWithinMargins: return Attribute::CenterY;
        default: return a;
    }
}

const char* relationText(Relation r) {
    switch (r) {
        case Relation::LessThanOrEqual: return "<=";
        case Relation::Equal: return "==";
        case Relation::GreaterThanOrEqual: return ">=";
    }
    return "?";
}

// Default stream formatting keeps six significant digits, so 33.333333 is logged as 33.3333 and
// 1234567 as 1.23457e+06. The text is for people and must not be parsed back as the exact value.
std::string number(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// Values within a hair of a whole number are reported as that number (no -0, no 99.99999999).
double clean(double v) {
    double r = std::round(v);
    // Rounding -0.00000001 gives -0.0, which compares equal to 0, so the inner test swaps it for a
    // plain 0.0. A true fraction such as 33.5 is returned unchanged.
    if (std::fabs(v - r) < 1e-7) return r == 0 ? 0.0 : r;
    return v;
}

// Keeps priorities between 1 and Required. The negated test also catches NaN, which fails every
// comparison and so becomes 1. Code that compares a new priority with a stored one must clamp the
// new one first, since records hold the clamped value.
double clampPriority(double p) {
    if (!(p >= 1.0)) return 1.0;
    return std::min(p, priority::Required);
}

}  // namespace

// Holds the engine's state: items own four solver variables (left, top, width, height), and
// records keep constraints between items, both in slot vectors whose freed slots are reused. A
// constraint goes through add, which stores the record, then install, which turns it into a solver
// expression with buildSpec or marks it broken. Content sizes, guides and autoresizing frames are
// turned into records too, through setImplied, which edits the one already in its slot where it
// can. layout() measures heights that depend on widths, and frame() reads the solved values.
struct LayoutEngine::Impl {
    struct Item {
        uint32_t generation = 0;
        bool live = false;
        uint64_t order = 0;  // the item's place among the engine's items, in the order they were made
        std::string name;
        Variable left, top, width, height;
        ItemId parent;
        std::optional<double> firstBaseline, lastBaseline;
        Size intrinsic{kNoIntrinsicMetric, kNoIntrinsicMetric};
        double hugging[2] = {priority::DefaultLow, priority::DefaultLow};
        double compression[2] = {priority::DefaultHigh, priority::DefaultHigh};
        LayoutConstraintId huggingC[2], compressionC[2];
        std::function<double(double)> heightForWidth;
        // The width heightForWidth was last asked about. NaN means not measured yet, or measured
        // for content that has since changed, and makes the next layout() ask again.
        double measuredWidth = NAN;
        ItemId marginsGuide;
        ItemId guideOwner;  // set on guides
        Insets guideInsets;
        LayoutConstraintId guideC[4];
        std::vector<ItemId> guides;  // guides this item owns
        LayoutConstraintId autoresizingC[4];
        std::vector<uint32_t> constraints;  // records that mention the item (may hold dead ones)
    };

    struct Record {
        uint32_t generation = 0;
        bool live = false;
        LayoutConstraint c;
        ConstraintOrigin origin = ConstraintOrigin::Explicit;
        bool originTerm = false;  // autoresizing: the right side also adds the second item's origin
        ConstraintId solverId;
        bool broken = false;
    };

    Solver solver;
    // Slot 0 is a placeholder in both vectors, so index 0 can stand for "no item" or "no
    // constraint", and loops over the slots start at 1.
    std::vector<Item> items{Item{}};
    std::vector<uint32_t> freeItems;
    std::vector<Record> records{Record{}};
    std::vector<uint32_t> freeRecords;
    uint32_t generations = 0;
    uint64_t itemsMade = 0;
    size_t liveItems = 0, liveRecords = 0;
    size_t brokenRecords = 0;
    LogHandler log;
    std::function<std::string(LayoutConstraintId)> describer;

    uint32_t nextGeneration() {
        // Skips 0 when the counter wraps, since 0 is the generation of an empty slot. Items and
        // records draw from this one counter, so sorting by generation gives the order of creation
        // even where slots were reused.
        if (++generations == 0) ++generations;
        return generations;
    }

    // Resolves an id, or answers null when its slot has been freed or reused: if slot 5 held
    // generation 9 and now holds 14, the id {5, 9} finds nothing. The pointer goes into the
    // vector, so adding an item can leave it dangling. That is why methods here call item(id)
    // again after a call that may add one.
    Item* item(ItemId id) {
        if (id.index == 0 || id.index >= items.size()) return nullptr;
        Item& it = items[id.index];
        return (it.live && it.generation == id.generation) ? &it : nullptr;
    }
    const Item* item(ItemId id) const { return const_cast<Impl*>(this)->item(id); }

    void setBroken(Record& r, bool broken) {
        // The early return keeps brokenRecords exact when the same state is set twice. Changes to
        // the flag go through here, because retryBrokenConstraints trusts a zero count and then
        // looks at no record.
        if (r.broken == broken) return;
        r.broken = broken;
        if (broken) ++brokenRecords;
        else --brokenRecords;
    }

    Record* record(LayoutConstraintId id) {
        if (id.index == 0 || id.index >= records.size()) return nullptr;
        Record& r = records[id.index];
        return (r.live && r.generation == id.generation) ? &r : nullptr;
    }
    const Record* record(LayoutConstraintId id) const { return const_cast<Impl*>(this)->record(id); }

    LayoutConstraintId idOf(uint32_t index) const { return {index, records[index].generation}; }

    // ----- items -----------------------------------------------------------------------------

    ItemId addItem(std::string name) {
        uint32_t index;
        if (!freeItems.empty()) {
            index = freeItems.back();
            freeItems.pop_back();
        } else {
            index = static_cast<uint32_t>(items.size());
            items.emplace_back();
        }
        Item& it = items[index];
        it = Item{};
        it.generation = nextGeneration();
        it.live = true;
        // Unlike the slot index, this number is not reused when items go, so it still tells age
        // after slots are recycled. It starts at 1, which keeps the division in contentTieWeight
        // defined.
        it.order = ++itemsMade;
        it.name = std::move(name);
        auto var = [&](const char* suffix) {
            // An unnamed item passes an empty name instead of a bare ".left". The joined string is
            // a temporary that lives until the call returns, so the view is good for that call
            // only.
            return solver.createVariable(it.name.empty() ? std::string_view{} : std::string_view{it.name + suffix});
        };
        it.left = var(".left");
        it.top = var(".top");
        it.width = var(".width");
        it.height = var(".height");
        ++liveItems;
        return ItemId{index, it.generation};
    }

    void removeItem(ItemId id) {
        Item* it = item(id);
        if (!it) return;
        // Works on a copy, because removing a guide erases it from this item's own guides list.
        // The same holds for the constraints list below, which removeRecord shortens.
        std::vector<ItemId> guides = it->guides;
        for (ItemId g : guides) removeItem(g);
        it = item(id);
        std::vector<uint32_t> list = it->constraints;
        for (uint32_t index : list)
            if (records[index].live) removeRecord(index);
        it = item(id);
        // For a guide, takes it off its owner's list. Clearing marginsGuide lets
        // ensureMarginsGuide make a new one the next time it is needed.
        if (Item* owner = item(it->guideOwner)) {
            auto& g = owner->guides;
            g.erase(std::remove(g.begin(), g.end(), id), g.end());
            if (owner->marginsGuide == id) owner->marginsGuide = ItemId{};
        }
        // The variables go last, after the records that mention them have been taken out of the
        // solver. The slot is then reset, so old ids stop matching, and put up for reuse.
        for (Variable v : {it->left, it->top, it->width, it->height}) solver.releaseVariable(v);
        *it = Item{};
        freeItems.push_back(id.index);
        --liveItems;
    }

    // ----- expressions -----------------------------------------------------------------------

    Expression attrExpr(ItemId id, Attribute a) {
        // A margin attribute becomes the plain attribute of the item's margins guide, so
        // leftMargin of a box reads the guide's left. This can create the guide, so the call may
        // add an item and records, and references held across it can dangle.
        if (isMarginAttribute(a)) return attrExpr(ensureMarginsGuide(id), unmargined(a));
        // The id must be live here, as there is no null check. add refuses dead items, and
        // removeItem drops the records that mention an item before the item itself goes.
        const Item& it = *item(id);
        switch (a) {
            // Leading and trailing are treated as left and right, whatever the writing direction.
            // Right, bottom and the centres are built from origin and size, so they need no
            // variables of their own.
            case Attribute::Left:
            case Attribute::Leading: return Expression(it.left);
            case Attribute::Right:
            case Attribute::Trailing: return Expression(it.left) + Expression(it.width);
            case Attribute::Top: return Expression(it.top);
            case Attribute::Bottom: return Expression(it.top) + Expression(it.height);
            case Attribute::Width: return Expression(it.width);
            case Attribute::Height: return Expression(it.height);
            case Attribute::CenterX: return Expression(it.left) + Expression(it.width) * 0.5;
            case Attribute::CenterY: return Expression(it.top) + Expression(it.height) * 0.5;
            // The first baseline is measured down from the top and the last one up from the
            // bottom. With top 10, height 50 and offsets 15 and 5, they lie at 25 and 55. Without
            // an offset both fall on the bottom edge, 60.
            case Attribute::FirstBaseline:
                if (it.firstBaseline) return Expression(it.top) + *it.firstBaseline;
                return Expression(it.top) + Expression(it.height);
            case Attribute::LastBaseline:
                return Expression(it.top) + Expression(it.height) - it.lastBaseline.value_or(0.0);
            default: return Expression();
        }
    }

    // Tells which axis an attribute belongs to, folding margin attributes first. buildSpec uses it
    // to choose between the second item's left and top for the origin term.
    static bool horizontal(Attribute a) {
        switch (unmargined(a)) {
            case Attribute::Left:
            case Attribute::Right:
            case Attribute::Leading:
            case Attribute::Trailing:
            case Attribute::Width:
            case Attribute::CenterX: return true;
            default: return false;
        }
    }

    // Moves everything to the left side, so the solver gets "first - multiplier * second -
    // constant", compared with zero. For a.left == b.right + 8 that is a.left - b.left - b.width -
    // 8 == 0.
    ConstraintSpec buildSpec(const Record& record) {
        const LayoutConstraint c = record.c;  // a copy: resolving margins may add records
        const bool originTerm = record.originTerm;
        ConstraintSpec spec;
        spec.relation = c.relation;
        spec.priority = c.priority;
        spec.expression = attrExpr(c.firstItem, c.firstAttribute);
        if (item(c.secondItem) && c.secondAttribute != Attribute::NotAnAttribute)
            spec.expression -= attrExpr(c.secondItem, c.secondAttribute) * c.multiplier;
        // An autoresizing position is relative to the superview, while solver coordinates share
        // one space, so the superview's origin is added to the right side. With left = 0.2 * width
        // - 20 in a superview 300 wide that sits at 50, the item's left is 90.
        if (originTerm && item(c.secondItem)) {
            const Item& s = *item(c.secondItem);
            spec.expression -= Expression(horizontal(c.firstAttribute) ? s.left : s.top);
        }
        spec.expression -= c.constant;
        // Only content size constraints get a tie weight. The first item made weighs 1,000,000,
        // the second 500,000 and the fourth 250,000, so at equal priority the earlier item's
        // content size costs more to give up.
        if (record.origin == ConstraintOrigin::ContentHugging || record.origin == ConstraintOrigin::CompressionResistance)
            spec.tieWeight = contentTieWeight(*item(c.firstItem));
        return spec;
    }

    // Content sizes of one priority that cannot all be kept: the items made first keep theirs and
    // the later ones give way, as on the platform, whose engine takes the content sizes view by view
    // in the hierarchy's order and keeps the answer it has. So of two views stacked between fixed
    // edges, neither with a height constraint, the upper one keeps its intrinsic height and the
    // lower one takes the rest, however the layout came about. The weight falls with the item's
    // place (neighbours differ by far more than the solver's zero until millions of items).
    static double contentTieWeight(const Item& it) { return 1e6 / static_cast<double>(it.order); }

    // ----- constraint records ------------------------------------------------------------------

    bool mentions(const Record& r, uint32_t itemIndex) const {
        return r.c.firstItem.index == itemIndex || r.c.secondItem.index == itemIndex;
    }

    // Makes a record and tries to install it. The answer is an empty id only when an item is dead;
    // a constraint that does not fit still gets a valid id and is kept as broken, so callers learn
    // of that through isBroken.
    LayoutConstraintId add(const LayoutConstraint& c, ConstraintOrigin origin, bool originTerm = false) {
        if (!item(c.firstItem)) return {};
        // An unset second item is allowed and means a constraint against a constant. One that is
        // set but no longer live is refused, so a stale id does not quietly turn into a constant.
        if (c.secondItem.valid() && !item(c.secondItem)) return {};
        // The guides are made before a slot is taken, because a new guide brings an item and four
        // records of its own and can reallocate both vectors.
        if (isMarginAttribute(c.firstAttribute)) ensureMarginsGuide(c.firstItem);
        if (isMarginAttribute(c.secondAttribute) && item(c.secondItem)) ensureMarginsGuide(c.secondItem);
        uint32_t index;
        if (!freeRecords.empty()) {
            index = freeRecords.back();
            freeRecords.pop_back();
        } else {
            index = static_cast<uint32_t>(records.size());
            records.emplace_back();
        }
        Record& r = records[index];
        r = Record{};
        r.generation = nextGeneration();
        r.live = true;
        r.c = c;
        r.c.priority = clampPriority(c.priority);
        r.origin = origin;
        r.originTerm = originTerm;
        item(c.firstItem)->constraints.push_back(index);
        // A constraint between two attributes of one item, such as width == 2 * height, is listed
        // once for that item.
        if (Item* s = item(c.secondItem); s && c.secondItem.index != c.firstItem.index) s->constraints.push_back(index);
        ++liveRecords;
        install(index, true);
        return idOf(index);
    }

    // Puts the record into the solver; an unsatisfiable one is marked broken (and logged).
    bool install(uint32_t index, bool logFailure) {
        Record& r = records[index];
        SolverResult result;
        // The record's index goes along as the solver's tag. reportBroken uses the tag to get from
        // a conflicting solver constraint back to its record.
        ConstraintId sid = solver.addConstraint(buildSpec(r), &result, index);
        // Fetched again after buildSpec, which may add records for a margins guide and move the
        // vector.
        Record& after = records[index];
        if (sid.valid()) {
            after.solverId = sid;
            setBroken(after, false);
            return true;
        }
        after.solverId = ConstraintId{};
        setBroken(after, true);
        if (logFailure) reportBroken(index, result.conflicts);
        return false;
    }

    // Takes the constraint out of the solver but keeps the record and its broken flag. fittingSize
    // relies on this to set constraints aside and install them again later.
    void uninstall(Record& r) {
        if (r.solverId.valid()) solver.removeConstraint(r.solverId);
        r.solverId = ConstraintId{};
    }

    void removeRecord(uint32_t index) {
        Record& r = records[index];
        uninstall(r);
        // Cleared through setBroken before the record is wiped; wiping a broken record directly
        // would leave brokenRecords one too high.
        setBroken(r, false);
        for (ItemId id : {r.c.firstItem, r.c.secondItem}) {
            if (Item* it = item(id)) {
                auto& list = it->constraints;
                list.erase(std::remove(list.begin(), list.end(), index), list.end());
            }
        }
        r = Record{};
        freeRecords.push_back(index);
        --liveRecords;
    }

    // A constraint whose constant or priority changed while installed and no longer fits.
    void breakInstalled(uint32_t index, const std::vector<ConstraintId>& conflicts) {
        Record& r = records[index];
        // Taken out of the solver first, so that a broken record holds no solver id. setConstant
        // and setPriority rely on that when they send broken records to install instead of editing
        // them in place.
        uninstall(r);
        setBroken(r, true);
        reportBroken(index, conflicts);
    }

    bool setConstant(uint32_t index, double constant) {
        Record& r = records[index];
        // Stored before buildSpec runs, since both the rebuilt expression and a fresh install read
        // the constant from the record.
        r.c.constant = constant;
        // A broken record has nothing in the solver to edit, so the change is a new attempt to
        // install it, logged again if it still does not fit.
        if (r.broken) return install(index, true);
        SolverResult result;
        // The solver's constant is not the record's: its sign is turned and baseline offsets are
        // folded in. For a.lastBaseline == b.top + 20 with a last offset of 4, it is -4 - 20 =
        // -24.
        ConstraintSpec spec = buildSpec(r);
        SolverStatus s = solver.setConstant(r.solverId, spec.expression.constant, &result);
        if (s == SolverStatus::Unsatisfiable) breakInstalled(index, result.conflicts);
        return s == SolverStatus::Ok;
    }

    bool setPriority(uint32_t index, double p) {
        Record& r = records[index];
        r.c.priority = clampPriority(p);
        if (r.broken) return install(index, true);
        SolverResult result;
        SolverStatus s = solver.setPriority(r.solverId, r.c.priority, &result);
        if (s == SolverStatus::Unsatisfiable) breakInstalled(index, result.conflicts);
        return s == SolverStatus::Ok;
    }

    // Recomputes the solver constant of every installed constraint that reads the item's
    // baselines.
    void refreshBaselines(ItemId id) {
        const Item* it = item(id);
        if (!it) return;
        std::vector<uint32_t> list = it->constraints;
        for (uint32_t index : list) {
            Record& r = records[index];
            if (!r.live) continue;
            auto reads = [&](ItemId who, Attribute a) {
                return who == id && (a == Attribute::FirstBaseline || a == Attribute::LastBaseline);
            };
            if (reads(r.c.firstItem, r.c.firstAttribute) || reads(r.c.secondItem, r.c.secondAttribute))
                setConstant(index, r.c.constant);
        }
    }

    // Adds, updates or removes an implied constraint; answers the id to keep in its slot.
    LayoutConstraintId setImplied(LayoutConstraintId slot, const std::optional<LayoutConstraint>& wanted,
                                  ConstraintOrigin origin, bool originTerm = false) {
        // Null when the slot was never filled or its record is gone, for instance through
        // removeConstraint, which accepts implied constraints too. A wanted constraint is then
        // added anew.
        Record* r = record(slot);
        if (!wanted) {
            if (r) removeRecord(slot.index);
            return {};
        }
        // With the same items, attributes, relation and multiplier, the record is edited in place.
        // It keeps its id and its solver row, and nothing happens when priority and constant are
        // unchanged. Any other difference replaces the record, which gets a new id.
        if (r && r->c.firstItem == wanted->firstItem && r->c.secondItem == wanted->secondItem &&
            r->c.firstAttribute == wanted->firstAttribute && r->c.secondAttribute == wanted->secondAttribute &&
            r->c.relation == wanted->relation && r->c.multiplier == wanted->multiplier && r->originTerm == originTerm) {
            // Compared after clamping, because the record holds the clamped priority. A wanted
            // priority of 0 would otherwise differ from the stored 1 and be set again on each
            // call.
            if (r->c.priority != clampPriority(wanted->priority)) setPriority(slot.index, wanted->priority);
            if (record(slot) && record(slot)->c.constant != wanted->constant) setConstant(slot.index, wanted->constant);
            return slot;
        }
        if (r) removeRecord(slot.index);
        return add(*wanted, origin, originTerm);
    }

    // ----- content size ----------------------------------------------------------------------

    void refreshContentConstraints(ItemId id) {
        for (int axis = 0; axis < 2; ++axis) {
            Item* it = item(id);
            double metric = axis == 0 ? it->intrinsic.width : it->intrinsic.height;
            std::optional<LayoutConstraint> hug, resist;
            // A size of 80 becomes two constraints: at most 80 at the hugging priority and at
            // least 80 at the compression resistance priority. A negative metric, or NaN, leaves
            // both unset, and setImplied then removes what the slots held.
            if (metric >= 0) {
                LayoutConstraint c;
                c.firstItem = id;
                c.firstAttribute = axis == 0 ? Attribute::Width : Attribute::Height;
                c.constant = metric;
                c.relation = Relation::LessThanOrEqual;
                c.priority = it->hugging[axis];
                hug = c;
                c.relation = Relation::GreaterThanOrEqual;
                c.priority = it->compression[axis];
                resist = c;
            }
            LayoutConstraintId h = setImplied(item(id)->huggingC[axis], hug, ConstraintOrigin::ContentHugging);
            item(id)->huggingC[axis] = h;
            LayoutConstraintId r =
                setImplied(item(id)->compressionC[axis], resist, ConstraintOrigin::CompressionResistance);
            item(id)->compressionC[axis] = r;
        }
    }

    // ----- guides ----------------------------------------------------------------------------

    ItemId addGuide(ItemId owner, Insets insets, std::string name) {
        if (!item(owner)) return {};
        // A guide without a name takes its owner's, so a guide of "box" is logged as "box.guide".
        // One with an unnamed owner stays unnamed.
        if (name.empty() && !item(owner)->name.empty()) name = item(owner)->name + ".guide";
        ItemId g = addItem(std::move(name));
        // The owner must be set before setGuideInsets runs, since that method returns at once for
        // an item without a live owner.
        item(g)->guideOwner = owner;
        item(owner)->guides.push_back(g);
        setGuideInsets(g, insets);
        return g;
    }

    void setGuideInsets(ItemId g, Insets insets) {
        Item* guide = item(g);
        if (!guide || !item(guide->guideOwner)) return;
        guide->guideInsets = insets;
        ItemId owner = guide->guideOwner;
        const Attribute attrs[4] = {Attribute::Left, Attribute::Top, Attribute::Right, Attribute::Bottom};
        // Right and bottom insets are negated because they move the edge inwards. For an owner
        // from 0 to 320 with 16 on both sides, the guide runs from 16 to 304.
        const double constants[4] = {insets.left, insets.top, -insets.right, -insets.bottom};
        for (int i = 0; i < 4; ++i) {
            LayoutConstraint c;
            c.firstItem = g;
            c.firstAttribute = attrs[i];
            c.secondItem = owner;
            c.secondAttribute = attrs[i];
            c.constant = constants[i];
            LayoutConstraintId id = setImplied(item(g)->guideC[i], c, ConstraintOrigin::Guide);
            item(g)->guideC[i] = id;
        }
    }

    // Makes the margins guide on first use, with zero insets, so margins equal the item's edges
    // until setLayoutMargins changes them. Later calls answer the same guide while it lives.
    ItemId ensureMarginsGuide(ItemId id) {
        Item* it = item(id);
        if (!it) return {};
        if (item(it->marginsGuide)) return it->marginsGuide;
        std::string name = it->name.empty() ? std::string{} : it->name + ".layoutMarginsGuide";
        ItemId g = addGuide(id, Insets{}, std::move(name));
        item(id)->marginsGuide = g;
        return g;
    }

    // ----- log ---------------------------------------------------------------------------------

    std::string describe(uint32_t index) const {
        LayoutConstraintId id = idOf(index);
        // A describer set by the caller replaces the whole text, both here and in the conflict
        // log.
        if (describer) return describer(id);
        const Record& r = records[index];
        auto itemText = [&](ItemId i) {
            const Item* it = item(i);
            if (!it) return std::string("nil");
            return it->name.empty() ? "item" + std::to_string(i.index) : it->name;
        };
        // Indexed by the numeric value of ConstraintOrigin, so the names must follow the enum's
        // order, and a new origin needs its name at the matching place.
        static const char* origins[] = {"Constraint", "ContentHugging", "CompressionResistance",
                                        "AutoresizingMask", "Guide", "Fitting"};
        std::ostringstream o;
        // Builds texts such as "<Constraint:#5 box.width == 0.5*view.width - 8>". A multiplier of
        // 1 and a constant of 0 are left out beside a second item, and the priority is shown only
        // below Required.
        o << "<" << origins[static_cast<int>(r.origin)] << ":#" << index << " " << itemText(r.c.firstItem) << "."
          << attributeName(r.c.firstAttribute) << " " << relationText(r.c.relation);
        bool hasSecond = item(r.c.secondItem) && r.c.secondAttribute != Attribute::NotAnAttribute;
        if (hasSecond) {
            o << " ";
            if (r.c.multiplier != 1.0) o << number(r.c.multiplier) << "*";
            o << itemText(r.c.secondItem) << "." << attributeName(r.c.secondAttribute);
            if (r.c.constant > 0) o << " + " << number(r.c.constant);
            if (r.c.constant < 0) o << " - " << number(-r.c.constant);
        } else {
            o << " " << number(r.c.constant);
        }
        if (r.c.priority < priority::Required) o << " @" << number(r.c.priority);
        o << ">";
        return o.str();
    }

    void reportBroken(uint32_t index, const std::vector<ConstraintId>& conflicts) {
        std::ostringstream m;
        m << "[LayoutConstraints] Unable to simultaneously satisfy constraints.\n"
             "\tProbably at least one of the constraints in the following list is one you don't want. \n"
             "\tTry this: \n"
             "\t\t(1) look at each constraint and try to figure out which you don't expect; \n"
             "\t\t(2) find the code that added the unwanted constraint or constraints and fix it. \n"
             "(\n";
        std::vector<uint32_t> list;
        for (ConstraintId c : conflicts) {
            uint64_t tag = solver.tag(c);
            // Tag 0 belongs to no record, as slot 0 is the placeholder. The broken constraint
            // itself is skipped here and added at the end, so it appears once.
            if (tag != 0 && tag < records.size() && records[tag].live && tag != index)
                list.push_back(static_cast<uint32_t>(tag));
        }
        // Sorts by creation, because reused slots make index order meaningless. Records 3
        // (generation 7) and 5 (generation 4), with 9 broken, are listed as 5, 3, 9.
        std::sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
            return records[a].generation < records[b].generation;
        });
        list.push_back(index);
        for (size_t i = 0; i < list.size(); ++i)
            m << "    \"" << describe(list[i]) << "\"" << (i + 1 < list.size() ? "," : "") << "\n";
        m << ")\n\nWill attempt to recover by breaking constraint \n"
          << describe(index)
          << "\n\nMake a symbolic breakpoint at UIViewAlertForUnsatisfiableConstraints to catch this in the debugger.\n"
             "The methods in the UIConstraintBasedLayoutDebugging category on UIView listed in "
             "<UIKitCore/UIView.h> may also be helpful.";
        if (log)
            log(m.str());
        else
            objc::log::write(objc::log::Level::Error, "com.apple.UIKit", m.str());
    }

    // ----- solving -----------------------------------------------------------------------------

    void layout() {
        // A new height can change widths elsewhere, so measuring repeats until a pass changes
        // nothing, four passes at most. If a text 300 wide measures 40 high, the first pass sets
        // 40 and the second finds the width unchanged and stops. The limit ends cases where width
        // and height keep changing each other.
        for (int pass = 0; pass < 4; ++pass) {
            bool changed = false;
            for (uint32_t index = 1; index < items.size(); ++index) {
                Item& it = items[index];
                if (!it.live || !it.heightForWidth) continue;
                double w = clean(solver.value(it.width));
                if (!std::isnan(it.measuredWidth) && std::fabs(w - it.measuredWidth) < 1e-6) continue;
                it.measuredWidth = w;
                double h = it.heightForWidth(w);
                // Fetched again because the callback may have added items and moved the vector.
                // The measured height replaces the intrinsic one, so intrinsicContentSize answers
                // it too.
                Item& again = items[index];
                if (again.intrinsic.height != h) {
                    again.intrinsic.height = h;
                    refreshContentConstraints(ItemId{index, again.generation});
                    changed = true;
                }
            }
            if (!changed) return;
        }
    }

    // Reads the solver's current values in the space all items share and runs no layout. Where
    // heights depend on widths, layout() must come first. A dead id gives an empty rectangle.
    Rect frame(ItemId id) const {
        const Item* it = item(id);
        if (!it) return {};
        return Rect{clean(solver.value(it->left)), clean(solver.value(it->top)), clean(solver.value(it->width)),
                    clean(solver.value(it->height))};
    }
};

// ---------------------------------------------------------------------------------------------

LayoutEngine::LayoutEngine() : impl_(std::make_unique<Impl>()) {}
LayoutEngine::~LayoutEngine() = default;

ItemId LayoutEngine::addItem(std::string name) { return impl_->addItem(std::move(name)); }
void LayoutEngine::removeItem(ItemId item) { impl_->removeItem(item); }

// Builds an empty state and swaps it in, keeping the log handler and the describer. Pointers from
// constraint() and the reference from solver() end with the old state.
void LayoutEngine::clear() {
    auto fresh = std::make_unique<Impl>();
    fresh->log = std::move(impl_->log);
    fresh->describer = std::move(impl_->describer);
    // Generations go on from where they were, so that an id of the old items never names a new one.
    fresh->generations = impl_->generations;
    impl_ = std::move(fresh);
}
bool LayoutEngine::hasItem(ItemId item) const { return impl_->item(item) != nullptr; }

std::string LayoutEngine::itemName(ItemId item) const {
    const Impl::Item* it = impl_->item(item);
    return it ? it->name : std::string{};
}

void LayoutEngine::setItemName(ItemId item, std::string name) {
    // Changes the name used in descriptions. The solver's variables and guides made earlier keep
    // the names they were given at creation.
    if (Impl::Item* it = impl_->item(item)) it->name = std::move(name);
}

// Only stores the link, which frameInParent and framesInParent use to subtract the parent's
// origin; it adds no constraint. The link is not cleared when the parent is removed, so readers
// check that the parent is still live.
void LayoutEngine::setParent(ItemId item, ItemId parent) {
    if (Impl::Item* it = impl_->item(item)) it->parent = parent;
}

ItemId LayoutEngine::parent(ItemId item) const {
    const Impl::Item* it = impl_->item(item);
    return it && impl_->item(it->parent) ? it->parent : ItemId{};
}

void LayoutEngine::setBaselineOffsets(ItemId item, std::optional<double> firstFromTop,
                                      std::optional<double> lastFromBottom) {
    Impl::Item* it = impl_->item(item);
    if (!it) return;
    if (it->firstBaseline == firstFromTop && it->lastBaseline == lastFromBottom) return;
    it->firstBaseline = firstFromTop;
    it->lastBaseline = lastFromBottom;
    impl_->refreshBaselines(item);
}

LayoutConstraintId LayoutEngine::addConstraint(const LayoutConstraint& constraint) {
    return impl_->add(constraint, ConstraintOrigin::Explicit);
}

bool LayoutEngine::removeConstraint(LayoutConstraintId id) {
    if (!impl_->record(id)) return false;
    impl_->removeRecord(id.index);
    return true;
}

bool LayoutEngine::hasConstraint(LayoutConstraintId id) const { return impl_->record(id) != nullptr; }

size_t LayoutEngine::brokenConstraintCount() const { return impl_->brokenRecords; }

bool LayoutEngine::isBroken(LayoutConstraintId id) const {
    const Impl::Record* r = impl_->record(id);
    return r && r->broken;
}

const LayoutConstraint* LayoutEngine::constraint(LayoutConstraintId id) const {
    const Impl::Record* r = impl_->record(id);
    // Points into the record vector, so the pointer is good only until constraints are added or
    // removed. An implied constraint can do that too, for example when a content size is set.
    return r ? &r->c : nullptr;
}

ConstraintOrigin LayoutEngine::origin(LayoutConstraintId id) const {
    const Impl::Record* r = impl_->record(id);
    // An unknown id answers Explicit, the same as a caller's own constraint, so hasConstraint is
    // needed to tell them apart.
    return r ? r->origin : ConstraintOrigin::Explicit;
}

// The answer tells whether the id was found, not whether the new constant fits. A constraint that
// no longer fits is broken and logged, and the call still answers true.
bool LayoutEngine::setConstant(LayoutConstraintId id, double constant) {
    Impl::Record* r = impl_->record(id);
    if (!r) return false;
    if (r->c.constant == constant) return true;  // nothing changed: a broken constraint stays broken, unlogged
    impl_->setConstant(id.index, constant);
    return true;
}

bool LayoutEngine::setPriority(LayoutConstraintId id, double p) {
    Impl::Record* r = impl_->record(id);
    if (!r) return false;
    if (r->c.priority == clampPriority(p)) return true;
    impl_->setPriority(id.index, p);
    return true;
}

// Removing or relaxing a constraint does not bring broken ones back by itself; this call does. It
// tries them in slot order without logging, and one that gets in can keep a later one out.
size_t LayoutEngine::retryBrokenConstraints() {
    if (impl_->brokenRecords == 0) return 0;
    size_t fixed = 0;
    for (uint32_t index = 1; index < impl_->records.size(); ++index) {
        const Impl::Record& r = impl_->records[index];
        if (r.live && r.broken && impl_->install(index, false)) ++fixed;
    }
    return fixed;
}

std::vector<LayoutConstraintId> LayoutEngine::constraintsOf(ItemId item) const {
    std::vector<LayoutConstraintId> out;
    const Impl::Item* it = impl_->item(item);
    if (!it) return out;
    std::vector<uint32_t> list;
    for (uint32_t index : it->constraints)
        if (impl_->records[index].live && impl_->mentions(impl_->records[index], item.index)) list.push_back(index);
    // The result covers implied constraints as well as the caller's own, oldest first. Sorting
    // also puts equal indices side by side, which the unique step below needs.
    std::sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
        return impl_->records[a].generation < impl_->records[b].generation;
    });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    for (uint32_t index : list) out.push_back(impl_->idOf(index));
    return out;
}

void LayoutEngine::setIntrinsicContentSize(ItemId item, Size size) {
    Impl::Item* it = impl_->item(item);
    if (!it) return;
    // Also overwrites a height that layout() measured earlier; with a heightForWidth function in
    // place, the next layout() measures it again.
    it->intrinsic = size;
    // New content: a height that follows the width is measured again, even at the same width.
    it->measuredWidth = NAN;
    impl_->refreshContentConstraints(item);
}

Size LayoutEngine::intrinsicContentSize(ItemId item) const {
    const Impl::Item* it = impl_->item(item);
    return it ? it->intrinsic : Size{kNoIntrinsicMetric, kNoIntrinsicMetric};
}

void LayoutEngine::setContentHuggingPriority(ItemId item, Axis axis, double p) {
    Impl::Item* it = impl_->item(item);
    if (!it) return;
    // The axis value is the array index, and refreshContentConstraints reads index 0 as width and
    // 1 as height.
    it->hugging[static_cast<int>(axis)] = clampPriority(p);
    impl_->refreshContentConstraints(item);
}

double LayoutEngine::contentHuggingPriority(ItemId item, Axis axis) const {
    const Impl::Item* it = impl_->item(item);
    return it ? it->hugging[static_cast<int>(axis)] : priority::DefaultLow;
}

void LayoutEngine::setContentCompressionResistancePriority(ItemId item, Axis axis, double p) {
    Impl::Item* it = impl_->item(item);
    if (!it) return;
    it->compression[static_cast<int>(axis)] = clampPriority(p);
    impl_->refreshContentConstraints(item);
}

double LayoutEngine::contentCompressionResistancePriority(ItemId item, Axis axis) const {
    const Impl::Item* it = impl_->item(item);
    return it ? it->compression[static_cast<int>(axis)] : priority::DefaultHigh;
}

void LayoutEngine::setHeightForWidth(ItemId item, std::function<double(double)> heightForWidth) {
    Impl::Item* it = impl_->item(item);
    if (!it) return;
    // An empty function turns measuring off. The height measured last stays as the intrinsic
    // height until setIntrinsicContentSize replaces it.
    it->heightForWidth = std::move(heightForWidth);
    it->measuredWidth = NAN;
}

ItemId LayoutEngine::addGuide(ItemId owner, Insets insets, std::string name) {
    return impl_->addGuide(owner, insets, std::move(name));
}

void LayoutEngine::setGuideInsets(ItemId guide, Insets insets) { impl_->setGuideInsets(guide, insets); }

ItemId LayoutEngine::marginsGuide(ItemId item) { return impl_->ensureMarginsGuide(item); }

void LayoutEngine::setLayoutMargins(ItemId item, Insets margins) {
    ItemId g = impl_->ensureMarginsGuide(item);
    impl_->setGuideInsets(g, margins);
}

std::vector<AutoresizingConstraint> LayoutEngine::autoresizingConstraints(Rect frame, unsigned mask,
                                                                          Size superviewSize) {
    std::vector<AutoresizingConstraint> out;
    auto axis = [&](double origin, double size, double superSize, bool flexLead, bool flexSize, bool flexTrail,
                    Attribute position, Attribute extent) {
        // Splits the superview's extent into leading gap, size and trailing gap; the flexible
        // parts share a change in proportion to their present lengths. For origin 20, size 100 and
        // superview 200 with both margins flexible, the shares are 0.2, 0 and 0.8, so the position
        // is 0.2 * super - 20. At 300 that is 40, and the size stays 100.
        double parts[3] = {origin, size, superSize - origin - size};
        bool flex[3] = {flexLead, flexSize, flexTrail};
        double total = 0;
        int count = 0;
        for (int i = 0; i < 3; ++i)
            if (flex[i]) total += std::max(parts[i], 0.0), ++count;
        double share[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            if (!flex[i]) continue;
            // When the flexible parts are all zero long they share equally. An item filling a
            // superview of 200 with both margins flexible gets 0.5 * super - 100, so it is centred
            // at 300 with its origin at 50. Negative gaps count as zero.
            share[i] = total > 0 ? std::max(parts[i], 0.0) / total : 1.0 / count;
        }
        // position' = origin + share * (superSize' - superSize), likewise the size.
        out.push_back({position, share[0], origin - share[0] * superSize});
        out.push_back({extent, share[1], size - share[1] * superSize});
    };
    axis(frame.x, frame.width, superviewSize.width, mask & FlexibleLeftMargin, mask & FlexibleWidth,
         mask & FlexibleRightMargin, Attribute::Left, Attribute::Width);
    axis(frame.y, frame.height, superviewSize.height, mask & FlexibleTopMargin, mask & FlexibleHeight,
         mask & FlexibleBottomMargin, Attribute::Top, Attribute::Height);
    return out;
}

void LayoutEngine::setAutoresizingFrame(ItemId item, ItemId superItem, Rect frame, unsigned mask, Size superviewSize) {
    if (!impl_->item(item)) return;
    bool hasSuper = impl_->item(superItem) != nullptr;
    auto specs = autoresizingConstraints(frame, mask, superviewSize);
    // The specs come in the order left, width, top, height, and that order ties each one to its
    // autoresizingC slot. Calling again with a new frame therefore updates the existing records.
    for (size_t i = 0; i < specs.size(); ++i) {
        const AutoresizingConstraint& a = specs[i];
        LayoutConstraint c;
        c.firstItem = item;
        c.firstAttribute = a.attribute;
        bool isHorizontal = a.attribute == Attribute::Left || a.attribute == Attribute::Width;
        if (hasSuper) {
            // The superview is kept as second item even when the multiplier is 0 and no attribute
            // is read. The position still needs its origin, and removing the superview then
            // removes these records too.
            c.secondItem = superItem;
            c.secondAttribute = a.multiplier != 0 ? (isHorizontal ? Attribute::Width : Attribute::Height)
                                                  : Attribute::NotAnAttribute;
            c.multiplier = a.multiplier;
            c.constant = a.constant;
        } else {
            // Without a live superview the formula is worked out for the given size, which gives
            // the frame back: a width of 1 * 200 - 100 becomes the constant 100.
            c.constant = a.multiplier * (isHorizontal ? superviewSize.width : superviewSize.height) + a.constant;
        }
        bool position = a.attribute == Attribute::Left || a.attribute == Attribute::Top;
        LayoutConstraintId id =
            impl_->setImplied(impl_->item(item)->autoresizingC[i], c, ConstraintOrigin::Autoresizing, hasSuper && position);
        impl_->item(item)->autoresizingC[i] = id;
    }
}

void LayoutEngine::clearAutoresizing(ItemId item) {
    if (!impl_->item(item)) return;
    for (int i = 0; i < 4; ++i) {
        impl_->setImplied(impl_->item(item)->autoresizingC[i], std::nullopt, ConstraintOrigin::Autoresizing);
        impl_->item(item)->autoresizingC[i] = {};
    }
}

bool LayoutEngine::hasAutoresizing(ItemId item) const {
    const Impl::Item* it = impl_->item(item);
    if (!it) return false;
    // A record counts even when it is broken, so this tells whether a frame has been set, not
    // whether the solver keeps to it.
    for (const auto& c : it->autoresizingC)
        if (impl_->record(c)) return true;
    return false;
}

void LayoutEngine::layout() { impl_->layout(); }

Rect LayoutEngine::frame(ItemId item) const { return impl_->frame(item); }

Rect LayoutEngine::frameInParent(ItemId item) const {
    Rect f = impl_->frame(item);
    const Impl::Item* it = impl_->item(item);
    if (it && impl_->item(it->parent)) {
        Rect p = impl_->frame(it->parent);
        f.x = clean(f.x - p.x);
        f.y = clean(f.y - p.y);
    }
    return f;
}

void LayoutEngine::framesInParent(std::vector<Rect>& out) const {
    const auto& items = impl_->items;
    // The result is indexed by ItemId::index. Slot 0 and freed slots hold empty rectangles, so
    // callers must go by live ids.
    out.assign(items.size(), Rect{});
    // Every frame first, in item order (the order in which the solver's rows were made), then each
    // less its parent's origin.
    std::vector<std::pair<double, double>> origins(items.size());
    for (uint32_t index = 1; index < items.size(); ++index) {
        if (!items[index].live) continue;
        out[index] = impl_->frame(ItemId{index, items[index].generation});
        origins[index] = {out[index].x, out[index].y};
    }
    for (uint32_t index = 1; index < items.size(); ++index) {
        const Impl::Item& it = items[index];
        if (!it.live || !impl_->item(it.parent)) continue;
        // Uses the saved origins, because a parent's entry in out may already be relative to its
        // own parent. With a parent at 130 - 30 = 100 and its parent at 40, that entry becomes 60;
        // a child at 130 must get 30, not 70.
        out[index].x = clean(out[index].x - origins[it.parent.index].first);
        out[index].y = clean(out[index].y - origins[it.parent.index].second);
    }
}

Size LayoutEngine::fittingSize(ItemId item, Size target, double horizontalPriority, double verticalPriority) {
    Impl::Item* it = impl_->item(item);
    if (!it) return {};
    // The item's own translated frame would pin its size: leave it out while measuring.
    std::vector<uint32_t> suspended;
    for (const auto& c : it->autoresizingC) {
        Impl::Record* r = impl_->record(c);
        // Sets aside only those now in the solver. Records already broken are left as they are and
        // not tried again afterwards.
        if (r && r->solverId.valid()) {
            impl_->uninstall(*r);
            suspended.push_back(c.index);
        }
    }
    LayoutConstraint w;
    w.firstItem = item;
    w.firstAttribute = Attribute::Width;
    w.constant = target.width;
    // The target is a wish at the given priority, so content and other constraints of higher
    // priority win over it. Both priorities are clamped by add.
    w.priority = horizontalPriority;
    LayoutConstraint h = w;
    h.firstAttribute = Attribute::Height;
    h.constant = target.height;
    h.priority = verticalPriority;
    LayoutConstraintId wid = impl_->add(w, ConstraintOrigin::Fitting);
    LayoutConstraintId hid = impl_->add(h, ConstraintOrigin::Fitting);
    impl_->layout();
    Rect f = impl_->frame(item);
    // The trial constraints must go before the item's own frame returns, or the two would compete
    // for its size and the frame could end up broken.
    removeConstraint(wid);
    removeConstraint(hid);
    for (uint32_t index : suspended) impl_->install(index, false);
    // Measures again at the restored widths. Without it, intrinsic heights would stay as measured
    // for the trial width. The answer was read before this step and is not affected.
    impl_->layout();
    return Size{f.width, f.height};
}

void LayoutEngine::setLogHandler(LogHandler handler) { impl_->log = std::move(handler); }

void LayoutEngine::setDescriber(std::function<std::string(LayoutConstraintId)> describer) {
    impl_->describer = std::move(describer);
}

std::string LayoutEngine::describe(LayoutConstraintId id) const {
    if (!impl_->record(id)) return {};
    return impl_->describe(id.index);
}

// Gives direct access to the solver. Constraints added there have no record here, so
// constraintCount, constraintsOf and isBroken do not see them.
Solver& LayoutEngine::solver() { return impl_->solver; }
// Guides count as items, and implied and broken constraints count in constraintCount. Asking for
// an item's first margins guide thus adds one item and four constraints.
size_t LayoutEngine::itemCount() const { return impl_->liveItems; }
size_t LayoutEngine::constraintCount() const { return impl_->liveRecords; }

}  // namespace layout
