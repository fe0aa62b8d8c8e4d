// Compiled (not built) by CTest, once per case: case 0 uses references as the platform's code does
// and must compile; every other case makes a raw pointer from a temporary Ref and must not.
#include "objc/NSObject.h"

Ref<NSObject> makeObject();
void takeObject(NSObject* object);

void useReferences() {
    Ref<NSObject> named = makeObject();
    NSObject* borrowed = named;  // a named reference lends its pointer
    takeObject(named);
    takeObject(named.get());
    NSObject* owned = makeObject().release();  // ownership handed over, explicitly
    bool same = makeObject() == borrowed;      // comparisons and member access keep no pointer
    makeObject()->hash();
    (void)same;
    objc_release(owned);
#if CASE == 1
    NSObject* dangling = makeObject();
    (void)dangling;
#elif CASE == 2
    takeObject(makeObject());
#elif CASE == 3
    NSObject* dangling = makeObject().get();
    (void)dangling;
#elif CASE == 4
    id dangling = static_cast<id>(makeObject());
    (void)dangling;
#endif
}
