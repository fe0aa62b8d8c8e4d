// UITableViewCell(KZT): every cell registers for the dump from its initialisers, keeps the index
// path the table last prepared it for (kzt_forcePreparedIndexPath, set by the table's prepared-cell
// hook), and adds four properties to the view list: its index path ("section-row", from the table,
// else from the last preparation), separator inset, style and accessory view.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSIndexPath.h"

extern OBJC_EXPORT NSString* const KZTTableViewCellIndexPathPropertyName;      // "kztTableViewCellIndexPath"
extern OBJC_EXPORT NSString* const KZTSeparatorInsetPropertyName;              // "kztSeparatorInset" (cells and tables)
extern OBJC_EXPORT NSString* const KZTTableViewCellStylePropertyName;          // "kztTableViewCellStyle"
extern OBJC_EXPORT NSString* const KZTTableViewCellAccessoryViewPropertyName;  // "kztTableViewCellAccessoryView"

struct UITableViewCell_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSIndexPath>()> kzt_forcePreparedIndexPath{"kzt_forcePreparedIndexPath"};
        static inline const objc::Sel<void(NSIndexPath*)> setKzt_forcePreparedIndexPath{"setKzt_forcePreparedIndexPath:"};
    };
    struct Impl;
};
