// Menu: "Collection View Flow Layout" / "Pinned Grid Sections"
// PinnedSectionsGridViewController: the sectioned grid with headers pinned to the visible bounds.
#pragma once

#include "Collections/SectionedGridViewController.h"

class PinnedSectionsGridViewController : public SectionedGridViewController {
    OBJC_CLASS(PinnedSectionsGridViewController, SectionedGridViewController)
};
