// Compiled (not built) by CTest, once per case, with the include roots and definitions the build gives
// one family's sources (tests/CMakeLists.txt names the family of each case): case 0 includes what its
// family uses and must compile; every other case includes a family or a framework its family neither
// uses nor links, which the compiler must not find.
#if CASE == 0
// As Maps: the family it uses, what that one uses in turn, and the framework it links.
#include "MapKit/MKMapView.h"
#include "Presentation/ModalViewControllers.h"
#include "Tables/TableViewController.h"
#elif CASE == 1
// As Maps: a family beside it.
#include "Controls/CustomButtonViewController.h"
#elif CASE == 2
// As Tables: a family above it.
#include "Bars/TabBarController.h"
#elif CASE == 3
// As Common, the ground floor: the sample data.
#include "Data/Element.h"
#elif CASE == 4
// As Presentation: the shell.
#include "Shell/Menu.h"
#elif CASE == 5
// As Controls: a framework it does not link.
#include "MapKit/MKMapView.h"
#endif
