// UITableView(KZT): the table's hooks and its 25 properties and results.
//
// Hooks (at load, on UITableView): initWithFrame:style: registers the table; the table's own
// _delegateViewForHeaderInSection: / _delegateViewForFooterInSection: answers are kept per section
// (strong section numbers to weak views), _setSectionContentInset: is kept, a false
// _setShouldAdjustLayoutToDrawTopSeparator: is dropped during a capture of a grouped table inside
// nested navigation controllers (toolkits from iOS 15), every prepared cell is told its index path
// (kzt_forcePreparedIndexPath), and setDelegate: grafts the row-height substitution onto the
// delegate's class. A private method the running toolkit lacks is not hooked (a log line says so).
//
// Row heights. The substitution is grafted once per delegate class (a class that inherits a grafted
// method is not grafted again), however many tables share it or how often a delegate is set. It asks
// the previous implementation and, only while the table it is asked about has a viewport frame (from
// pre-capture to post-capture) and the answer equals that table's frame height, answers the viewport
// frame's height instead; every other answer passes through.
//
// Results (kzt_instanceMethodsResultsDescriptions, per dump): the delegate's and the data source's
// answers per section and row, asked only when the table is in a window and its counts agree with
// the data source's, and the selected rows.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSValue.h"
#include "UIKit/UINavigationController.h"

extern OBJC_EXPORT NSString* const KZTTableHeaderViewPropertyName;  // "kztTableHeaderView", and the 24 others of the .cpp

struct UITableView_KZT {
    struct sel {
        static inline const objc::Sel<void(id)> kztWillSetDelegate{"kztWillSetDelegate:"};
        static inline const objc::Sel<UINavigationController*()> kzt_outerNavigationController{"kzt_outerNavigationController"};
        static inline const objc::Sel<Ref<NSMapTable>()> kzt_viewForHeaderInSectionMapTable{"kzt_viewForHeaderInSectionMapTable"};
        static inline const objc::Sel<Ref<NSMapTable>()> kzt_viewForFooterInSectionMapTable{"kzt_viewForFooterInSectionMapTable"};
        static inline const objc::Sel<Ref<NSValue>()> kzt_sectionContentInset{"kzt_sectionContentInset"};
        static inline const objc::Sel<void(NSValue*)> setKzt_sectionContentInset{"setKzt_sectionContentInset:"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_delegateMethodsResultsDescriptions{"kzt_delegateMethodsResultsDescriptions"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_dataSourceMethodsResultsDescriptions{"kzt_dataSourceMethodsResultsDescriptions"};
        static inline const objc::Sel<bool()> kzt_isDataSourceLoaded{"kzt_isDataSourceLoaded"};
        static inline const objc::Sel<bool()> kzt_hasStaticDataSource{"kzt_hasStaticDataSource"};
        // Class operation.
        static inline const objc::Sel<Ref<NSString>(NSMapTable*)> kzt_encodedStringFromMapTable{"kzt_encodedStringFromMapTable:"};
    };
    struct Impl;
};
