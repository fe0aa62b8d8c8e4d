// UITableViewHeaderFooterView(KZT): whether a header-footer view stands for a section header or a
// footer (vantora_isHeader, which the pinned-header geometry uses too) and which section, from the
// table's visible header or footer views. Registers every header-footer view from its initialisers.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"

extern OBJC_EXPORT NSString* const KZTHeaderFooterFlagsIsHeaderPropertyName;     // "kztHeaderFooterFlagsIsHeader"
extern OBJC_EXPORT NSString* const KZTHeaderFooterIndexPathSectionPropertyName;  // "kztHeaderFooterIndexPathSection"

struct UITableViewHeaderFooterView_KZT {
    struct sel {
        static inline const objc::Sel<bool()> vantora_isHeader{"vantora_isHeader"};
    };
    struct Impl;
};
