// UISearchTextField(KZT): the text-field list of UITextField(KZT), then "kztSearchTextFieldTokens"
// (kzt_searchTextFieldTokensForSearchTextField:) and "kztSearchTextFieldTokenBackgroundColor" (the
// field's token background colour; nothing when it has none). Names match by identity.
//
// Token records: for each token, in order, its private "_image" and "_text" read by name; a token
// without text is left out; otherwise {"kztSearchFieldTokenText": text} plus, with an image,
// "kztSearchFieldTokenImage": the image record of kzt_dictionaryForControlFrom:. Nothing when no
// record is made.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UISearchTextField.h"

extern OBJC_EXPORT NSString* const KZTSearchTextFieldTokensPropertyName;                // "kztSearchTextFieldTokens"
extern OBJC_EXPORT NSString* const KZTSearchTextFieldTokenBackgroundColorPropertyName;  // "kztSearchTextFieldTokenBackgroundColor"

struct UISearchTextField_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSArray>(UISearchTextField*)> kzt_searchTextFieldTokensForSearchTextField{
            "kzt_searchTextFieldTokensForSearchTextField:"};
    };
    struct Impl;
};
