// Menu: "Collection View Flow Layout" / "Collection View Flow Layout with Overridden Attributes"
// A collection view controller over every sample element's name, in grid cells, with a flow layout
// whose list of attributes for a rectangle is rewritten after the platform made it.
//
// LeadingAlignedFlowLayout keeps the platform's flow layout for 50-point items and changes, in place,
// every entry of the list layoutAttributesForElementsInRect: returns, by its position i in that list
// (not by its item): rows of three from the left, 6 points in from the content's edge and apart,
// 50 points high and 56 apart, widths 100 for an even position and 70 for an odd one. Its other
// answers (an item's attributes, the content size) stay the platform's. The first entry of any list
// is placed at (6, 6), so a list that starts with a later item starts there too.
#pragma once

#include <vector>

#include "Data/Element.h"
#include "UIKit/UICollectionViewController.h"

class LeadingAlignedFlowLayout : public UICollectionViewFlowLayout {
    OBJC_CLASS(LeadingAlignedFlowLayout, UICollectionViewFlowLayout)
public:
    // The frame of the entry at a position of a list, given the frame of the entry before it (the
    // zero rectangle for the first).
    static CGRect frameAt(long position, CGRect previous);
};

class AttributesOverriddenCollectionViewController : public UICollectionViewController {
    OBJC_CLASS(AttributesOverriddenCollectionViewController, UICollectionViewController)
public:
    const std::vector<Element>& data() const { return data_; }

private:
    std::vector<Element> data_;
};
