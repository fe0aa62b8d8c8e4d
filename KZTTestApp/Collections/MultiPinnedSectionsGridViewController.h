// Menu: "Collection View Flow Layout" / "Multi-Pinned Grid Custom Sections"
// MultiPinnedSectionsGridViewController: the custom sections with headers pinned, no items in
// sections 0, 1 and 2, and no footer there.
#pragma once

#include "Collections/CustomSectionsGridViewController.h"

class MultiPinnedSectionsGridViewController : public CustomSectionsGridViewController {
    OBJC_CLASS(MultiPinnedSectionsGridViewController, CustomSectionsGridViewController)
};
