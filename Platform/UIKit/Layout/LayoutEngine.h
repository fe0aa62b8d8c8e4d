// The Auto Layout engine at the level of layout items and attributes, over the simplex solver.
//
// The toolkit maps its objects onto this engine: a view or a layout guide is an item, an
// NSLayoutConstraint is `first.attribute relation multiplier * second.attribute + constant
// @ priority`. The engine adds what the toolkit implies on its own: content hugging and
// compression resistance around an intrinsic content size, the constraints that stand for an
// autoresizing mask, the inset guides of margins and safe areas, and temporary size constraints
// for fitting sizes.
//
// Coordinates. All items share one coordinate space (the space of the engine's root, typically
// the window); a constraint between a view and its superview therefore reads as on the platform
// (`view.left == superview.left + 20` puts the view 20 points inside). frame() answers in that
// space; frameInParent() subtracts the origin of the item's parent when the caller declared one
// with setParent(). The engine knows nothing else of the hierarchy: the toolkit keeps one engine
// per window (or per measured subtree) and converts scroll offsets itself.
//
// Unsatisfiable constraints. When a required constraint (priority 1000) cannot be satisfied
// together with the other required ones, the engine breaks it, as the platform does: the
// constraint stays registered (hasConstraint) but is not enforced (isBroken), and the platform's
// message ("Unable to simultaneously satisfy constraints." ... "Will attempt to recover by
// breaking constraint") goes to the log handler, listing the constraints in conflict. Optional
// constraints never conflict: a higher priority always wins over any number of lower ones. The
// broken constraint is the one being added or changed (all parties of a conflict are required,
// so the most recent gives way). It is logged when it breaks: changing its constant or priority
// tries it again (and logs again if that fails), retryBrokenConstraints() tries every broken one
// silently, and nothing else tries or logs it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIKit/Layout/LayoutSolver.h"

namespace layout {

// The platform's numbering of layout attributes.
enum class Attribute : int {
    NotAnAttribute = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Leading = 5,
    Trailing = 6,
    Width = 7,
    Height = 8,
    CenterX = 9,
    CenterY = 10,
    LastBaseline = 11,
    FirstBaseline = 12,
    LeftMargin = 13,
    RightMargin = 14,
    TopMargin = 15,
    BottomMargin = 16,
    LeadingMargin = 17,
    TrailingMargin = 18,
    CenterXWithinMargins = 19,
    CenterYWithinMargins = 20,
};

const char* attributeName(Attribute attribute);

enum class Axis : int { Horizontal = 0, Vertical = 1 };

// The platform's named priorities.
namespace priority {
inline constexpr double Required = 1000;
inline constexpr double DefaultHigh = 750;
inline constexpr double DragThatCanResizeScene = 510;
inline constexpr double DefaultLow = 250;
inline constexpr double FittingSizeLevel = 50;
}  // namespace priority

inline constexpr double kNoIntrinsicMetric = -1.0;

struct Size {
    double width = 0;
    double height = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct Insets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
};

// The platform's autoresizing mask bits.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1,
    FlexibleWidth = 2,
    FlexibleRightMargin = 4,
    FlexibleTopMargin = 8,
    FlexibleHeight = 16,
    FlexibleBottomMargin = 32,
};

struct ItemId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    bool operator==(const ItemId&) const = default;
};

struct LayoutConstraintId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    bool operator==(const LayoutConstraintId&) const = default;
};

// `firstItem.firstAttribute relation multiplier * secondItem.secondAttribute + constant`. Without
// a second item (or with NotAnAttribute) the right side is the constant alone.
struct LayoutConstraint {
    ItemId firstItem;
    Attribute firstAttribute = Attribute::NotAnAttribute;
    Relation relation = Relation::Equal;
    ItemId secondItem;
    Attribute secondAttribute = Attribute::NotAnAttribute;
    double multiplier = 1.0;
    double constant = 0.0;
    double priority = priority::Required;
};

// One constraint that stands for an autoresizing mask, in the superview's coordinate space:
// `item.attribute == multiplier * superview.size + constant`, where size is the superview's width
// for Left and Width, its height for Top and Height.
struct AutoresizingConstraint {
    Attribute attribute = Attribute::Left;
    double multiplier = 0.0;
    double constant = 0.0;
};

// Where an engine constraint comes from.
enum class ConstraintOrigin { Explicit, ContentHugging, CompressionResistance, Autoresizing, Guide, Fitting };

class LayoutEngine {
public:
    LayoutEngine();
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // ----- items -----
    ItemId addItem(std::string name = {});
    // Removes the item, every constraint that mentions it and the guides it owns.
    void removeItem(ItemId item);
    // Removes every item and constraint at once, far cheaper than removing the items one by one.
    // The log handler and the describer stay; no id handed out before names anything again.
    // (A reference taken from solver() before does not reach the new solver.)
    void clear();
    bool hasItem(ItemId item) const;
    std::string itemName(ItemId item) const;
    void setItemName(ItemId item, std::string name);
    // Declares the item whose origin frameInParent() subtracts (no constraint follows from it).
    void setParent(ItemId item, ItemId parent);
    ItemId parent(ItemId item) const;
    // Baselines: first = top + firstFromTop, last = bottom - lastFromBottom; without an offset
    // the baseline is the item's bottom, as for a plain view.
    void setBaselineOffsets(ItemId item, std::optional<double> firstFromTop, std::optional<double> lastFromBottom);

    // ----- constraints -----
    // Installs the constraint. An unsatisfiable required constraint is registered but broken
    // (see above); an invalid item gives an invalid id.
    LayoutConstraintId addConstraint(const LayoutConstraint& constraint);
    bool removeConstraint(LayoutConstraintId id);
    bool hasConstraint(LayoutConstraintId id) const;
    bool isBroken(LayoutConstraintId id) const;
    const LayoutConstraint* constraint(LayoutConstraintId id) const;
    ConstraintOrigin origin(LayoutConstraintId id) const;
    // Returns false when the id is unknown. A required constraint made unsatisfiable by the new
    // value is broken and logged; setting the value it already has does nothing.
    bool setConstant(LayoutConstraintId id, double constant);
    bool setPriority(LayoutConstraintId id, double priority);
    // Tries every broken constraint again, without logging; answers how many are now enforced.
    size_t retryBrokenConstraints();
    size_t brokenConstraintCount() const;
    // Constraints that mention the item (explicit and implied), in creation order.
    std::vector<LayoutConstraintId> constraintsOf(ItemId item) const;

    // ----- intrinsic content size -----
    // kNoIntrinsicMetric on an axis means no intrinsic size there. Where content sizes of one
    // priority cannot all be kept and nothing else decides, the items made first keep theirs: of
    // two views stacked between fixed edges, the upper keeps its intrinsic height and the lower
    // takes the rest.
    void setIntrinsicContentSize(ItemId item, Size size);
    Size intrinsicContentSize(ItemId item) const;
    void setContentHuggingPriority(ItemId item, Axis axis, double priority);
    double contentHuggingPriority(ItemId item, Axis axis) const;
    void setContentCompressionResistancePriority(ItemId item, Axis axis, double priority);
    double contentCompressionResistancePriority(ItemId item, Axis axis) const;
    // Multi-line text: the intrinsic height for a given width. layout() asks it again whenever
    // the solved width changed and re-solves (the second pass); pass nullptr to stop.
    void setHeightForWidth(ItemId item, std::function<double(double width)> heightForWidth);

    // ----- guides and margins -----
    // An item that follows `owner` inset by `insets` (safe-area and margin guides).
    ItemId addGuide(ItemId owner, Insets insets, std::string name = {});
    void setGuideInsets(ItemId guide, Insets insets);
    // The item's layout-margins guide, made on first use with zero margins: the margin
    // attributes (LeftMargin ... CenterYWithinMargins) resolve to it.
    ItemId marginsGuide(ItemId item);
    void setLayoutMargins(ItemId item, Insets margins);

    // ----- autoresizing masks -----
    // The constraints that stand for a mask: the frame is in the superview's coordinates and the
    // superview's bounds size is superviewSize. Flexible parts share any change of the
    // superview's size in proportion to their current sizes (equally when all are zero); the
    // others keep their size.
    static std::vector<AutoresizingConstraint> autoresizingConstraints(Rect frame, unsigned mask, Size superviewSize);
    // Installs (or updates) the item's translated constraints relative to `superItem` (invalid:
    // fixed in the engine's space).
    void setAutoresizingFrame(ItemId item, ItemId superItem, Rect frame, unsigned mask, Size superviewSize);
    void clearAutoresizing(ItemId item);
    bool hasAutoresizing(ItemId item) const;

    // ----- solving -----
    // The solver keeps the solution current after every change; layout() runs the second passes
    // of items with setHeightForWidth until their heights are stable.
    void layout();
    Rect frame(ItemId item) const;
    Rect frameInParent(ItemId item) const;
    // frameInParent of every item at once, indexed by ItemId::index (the cheap way to read them all).
    void framesInParent(std::vector<Rect>& out) const;
    // systemLayoutSizeFittingSize: width == target.width at horizontalPriority and height ==
    // target.height at verticalPriority, solved with the item's own autoresizing constraints
    // left out; everything is put back afterwards.
    Size fittingSize(ItemId item, Size target, double horizontalPriority = priority::FittingSizeLevel,
                     double verticalPriority = priority::FittingSizeLevel);

    // ----- diagnostics -----
    using LogHandler = std::function<void(const std::string& message)>;
    // Default: the system log (subsystem "com.apple.UIKit").
    void setLogHandler(LogHandler handler);
    // The toolkit describes its constraints (`<NSLayoutConstraint:0x... ...>`); the default text
    // names the items and attributes.
    void setDescriber(std::function<std::string(LayoutConstraintId)> describer);
    std::string describe(LayoutConstraintId id) const;

    Solver& solver();
    size_t itemCount() const;
    size_t constraintCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace layout
