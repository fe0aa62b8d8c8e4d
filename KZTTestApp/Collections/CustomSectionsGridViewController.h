// Menu: "Collection View Flow Layout" / "Grid Custom Sections"
// CustomSectionsGridViewController: the sectioned grid whose controller is also the collection view's
// delegate and answers the six flow-layout questions from the layout's own values grown with the item i
// and section s (items 2i + 2s larger, insets, spacings s larger, headers and footers 5s larger), or
// zero values for a layout that is not a flow layout.
#pragma once

#include "Collections/SectionedGridViewController.h"

class CustomSectionsGridViewController : public SectionedGridViewController {
    OBJC_CLASS(CustomSectionsGridViewController, SectionedGridViewController)
};
