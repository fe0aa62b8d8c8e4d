// NSIndexPath: an immutable path of indexes. Lists use two: the section, then the row (tables) or
// the item (collections). Equal paths are equal objects (isEqual:, hash), so they key dictionaries;
// copy answers the receiver; compare: orders by the first index that differs, then by length.
#pragma once

#include <vector>

#include "Foundation/NSString.h"

class OBJC_EXPORT NSIndexPath : public NSObject {
    OBJC_CLASS(NSIndexPath, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSIndexPath>(long, long)> indexPathForRow_inSection{"indexPathForRow:inSection:"};
        static inline const objc::Sel<Ref<NSIndexPath>(long, long)> indexPathForItem_inSection{
            "indexPathForItem:inSection:"};
        static inline const objc::Sel<long()> section{"section"};
        static inline const objc::Sel<long()> row{"row"};
        static inline const objc::Sel<long()> item{"item"};
        static inline const objc::Sel<unsigned long()> length{"length"};
        static inline const objc::Sel<unsigned long(unsigned long)> indexAtPosition{"indexAtPosition:"};
        static inline const objc::Sel<long(NSIndexPath*)> compare{"compare:"};
    };

    static Ref<NSIndexPath> indexPathForRow(long row, long section) {
        return objc::send(class_(), sel::indexPathForRow_inSection, row, section);
    }
    static Ref<NSIndexPath> indexPathForItem(long item, long section) {
        return objc::send(class_(), sel::indexPathForItem_inSection, item, section);
    }
    static Ref<NSIndexPath> withIndexes(std::vector<long> indexes);

    // Plain reads (nobody replaces them): the path is immutable.
    long sectionValue() const { return indexes_.size() > 0 ? indexes_[0] : 0; }
    long rowValue() const { return indexes_.size() > 1 ? indexes_[1] : 0; }
    const std::vector<long>& indexes() const { return indexes_; }
    long section() { return objc::send(this, sel::section); }
    long row() { return objc::send(this, sel::row); }
    long item() { return objc::send(this, sel::item); }
    NSComparisonResult compare(NSIndexPath* other) { return NSComparisonResult(objc::send(this, sel::compare, other)); }

private:
    std::vector<long> indexes_;
};

// "{section, row}": short text for logs and exception reasons.
OBJC_EXPORT Ref<NSString> NSStringFromIndexPath(NSIndexPath* path);
