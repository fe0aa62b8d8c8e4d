// UISearchBar: a search field with an optional prompt, cancel button and scope bar.
//
// Pieces: the search field (a rounded 36-point field with the magnifying glass, the text or the
// placeholder), the cancel button at the trailing edge while showsCancelButton, and the scope bar (one
// button per scope title, the selected one filled) under the field while showsScopeBar and there are
// titles. The field, the cancel button and the scope bar keep inside the sides of the bar's safe area
// (a phone on its side), the background spans the bar. sizeThatFits: answers 56 points, plus 44 for
// the scope bar. The field is the platform's
// UISearchTextField when the toolkit has that class (looked up by name), else a field of the search
// bar's own (class "_UISearchBarTextField"); either takes typed text as the first responder
// (insertText:, deleteBackward) and tells the bar of every change. searchFieldBackgroundImageForState:
// answers the image set for the state (normal and disabled are drawn).
//
// The delegate (sent only the messages it answers): searchBarShouldBeginEditing: before the field
// becomes the first responder (NO refuses), searchBarTextDidBeginEditing:, searchBar:textDidChange:
// for every change of the text (typed or set), searchBarSearchButtonClicked: for the return key,
// searchBarCancelButtonClicked: for the cancel button, searchBarTextDidEndEditing: when the field
// resigns, and searchBar:selectedScopeButtonIndexDidChange: when a scope button is tapped. A search
// bar of a search controller tells the controller the same (UISearchController.h).
#pragma once

#include <map>

#include "Foundation/NSArray.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIView.h"

enum UISearchBarStyle : long { UISearchBarStyleDefault = 0, UISearchBarStyleProminent = 1, UISearchBarStyleMinimal = 2 };

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}
class _UIBarBackground;

class OBJC_EXPORT UISearchBar : public UIView {
    OBJC_CLASS(UISearchBar, UIView)
public:
    ~UISearchBar() override;

    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<NSString>()> text{"text"};
        static inline const objc::Sel<void(NSString*)> setText{"setText:"};
        static inline const objc::Sel<Ref<NSString>()> placeholder{"placeholder"};
        static inline const objc::Sel<void(NSString*)> setPlaceholder{"setPlaceholder:"};
        static inline const objc::Sel<Ref<NSString>()> prompt{"prompt"};
        static inline const objc::Sel<void(NSString*)> setPrompt{"setPrompt:"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<bool()> showsCancelButton{"showsCancelButton"};
        static inline const objc::Sel<void(bool)> setShowsCancelButton{"setShowsCancelButton:"};
        static inline const objc::Sel<void(bool, bool)> setShowsCancelButton_animated{"setShowsCancelButton:animated:"};
        static inline const objc::Sel<Ref<NSArray>()> scopeButtonTitles{"scopeButtonTitles"};
        static inline const objc::Sel<void(NSArray*)> setScopeButtonTitles{"setScopeButtonTitles:"};
        static inline const objc::Sel<long()> selectedScopeButtonIndex{"selectedScopeButtonIndex"};
        static inline const objc::Sel<void(long)> setSelectedScopeButtonIndex{"setSelectedScopeButtonIndex:"};
        static inline const objc::Sel<bool()> showsScopeBar{"showsScopeBar"};
        static inline const objc::Sel<void(bool)> setShowsScopeBar{"setShowsScopeBar:"};
        static inline const objc::Sel<long()> searchBarStyle{"searchBarStyle"};
        static inline const objc::Sel<void(long)> setSearchBarStyle{"setSearchBarStyle:"};
        static inline const objc::Sel<Ref<UIColor>()> barTintColor{"barTintColor"};
        static inline const objc::Sel<void(UIColor*)> setBarTintColor{"setBarTintColor:"};
        static inline const objc::Sel<long()> autocapitalizationType{"autocapitalizationType"};
        static inline const objc::Sel<void(long)> setAutocapitalizationType{"setAutocapitalizationType:"};
        static inline const objc::Sel<UIView*()> searchTextField{"searchTextField"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long)> searchFieldBackgroundImageForState{
            "searchFieldBackgroundImageForState:"};
        static inline const objc::Sel<void(UIImage*, unsigned long)> setSearchFieldBackgroundImage_forState{
            "setSearchFieldBackgroundImage:forState:"};
        // Private: the cancel button (nil while hidden) and the scope bar's buttons.
        static inline const objc::Sel<UIButton*()> _cancelButton{"_cancelButton"};
        static inline const objc::Sel<Ref<NSArray>()> _scopeButtons{"_scopeButtons"};
        // What the field and the buttons send the bar.
        static inline const objc::Sel<void(id)> _searchFieldEditingChanged{"_searchFieldEditingChanged:"};
        static inline const objc::Sel<void(id)> _searchFieldBeganEditing{"_searchFieldBeganEditing:"};
        static inline const objc::Sel<void(id)> _searchFieldEndedEditing{"_searchFieldEndedEditing:"};
        static inline const objc::Sel<void(id)> _searchFieldReturned{"_searchFieldReturned:"};
        static inline const objc::Sel<void(id)> _cancelButtonTapped{"_cancelButtonTapped:"};
        static inline const objc::Sel<void(id)> _scopeButtonTapped{"_scopeButtonTapped:"};
        // The delegate's.
        static inline const objc::Sel<bool(UISearchBar*)> searchBarShouldBeginEditing{"searchBarShouldBeginEditing:"};
        static inline const objc::Sel<void(UISearchBar*)> searchBarTextDidBeginEditing{"searchBarTextDidBeginEditing:"};
        static inline const objc::Sel<void(UISearchBar*)> searchBarTextDidEndEditing{"searchBarTextDidEndEditing:"};
        static inline const objc::Sel<void(UISearchBar*, NSString*)> searchBar_textDidChange{"searchBar:textDidChange:"};
        static inline const objc::Sel<void(UISearchBar*)> searchBarSearchButtonClicked{"searchBarSearchButtonClicked:"};
        static inline const objc::Sel<void(UISearchBar*)> searchBarCancelButtonClicked{"searchBarCancelButtonClicked:"};
        static inline const objc::Sel<void(UISearchBar*, long)> searchBar_selectedScopeButtonIndexDidChange{
            "searchBar:selectedScopeButtonIndexDidChange:"};
    };

    Ref<NSString> text() { return objc::send(this, sel::text); }
    void setText(const Ref<NSString>& t) { objc::send(this, sel::setText, t); }
    void setPlaceholder(const Ref<NSString>& p) { objc::send(this, sel::setPlaceholder, p); }
    void setDelegate(const Ref<NSObject>& d) { objc::send(this, sel::setDelegate, d); }
    void setScopeButtonTitles(const Ref<NSArray>& titles) { objc::send(this, sel::setScopeButtonTitles, titles); }
    long selectedScopeButtonIndex() { return objc::send(this, sel::selectedScopeButtonIndex); }
    UIView* searchTextField() { return objc::send(this, sel::searchTextField); }

    // The search controller's door: the controller that hears of the bar's events, and whether its
    // presentation shows the cancel button and the scope bar.
    void setController(NSObject* controller, const uikit::Key&) { controller_ = controller; }
    Ref<NSObject> controllerValue() const { return controller_.lock(); }
    void setShownByController(bool cancel, bool scope, const uikit::Key&);
    bool showsScopeBarValue() const;
    CGFloat heightValue() const;

private:
    Ref<UIView> field_;
    Ref<UIButton> cancelButton_;
    Ref<UIView> scopeBar_;
    std::vector<Ref<UIButton>> scopeButtons_;
    Ref<UIView> background_;  // a _UIBarBackground
    Ref<NSString> prompt_;
    Ref<NSArray> scopeTitles_;
    Ref<UIColor> barTint_;
    Weak<NSObject> delegate_, controller_;
    std::map<unsigned long, Ref<UIImage>> fieldImages_;
    long selectedScope_ = 0, style_ = UISearchBarStyleDefault, autocapitalization_ = 2;
    bool showsCancel_ = false, showsScope_ = false, cancelByController_ = false, scopeByController_ = false;
};

// The search bar's own field, when the toolkit has no UISearchTextField: text and placeholder, drawn
// in a rounded field with the magnifying glass; it becomes the first responder and takes typed text.
// It is a control: editing changes send UIControlEventEditingChanged, the return key
// UIControlEventEditingDidEndOnExit, becoming and resigning the first responder
// UIControlEventEditingDidBegin and UIControlEventEditingDidEnd.
class OBJC_EXPORT _UISearchBarTextField : public UIControl {
    OBJC_CLASS(_UISearchBarTextField, UIControl)
public:
    struct sel : UIControl::sel {
        static inline const objc::Sel<Ref<NSString>()> text{"text"};
        static inline const objc::Sel<void(NSString*)> setText{"setText:"};
        static inline const objc::Sel<Ref<NSString>()> placeholder{"placeholder"};
        static inline const objc::Sel<void(NSString*)> setPlaceholder{"setPlaceholder:"};
        static inline const objc::Sel<Ref<UIImage>()> background{"background"};
        static inline const objc::Sel<void(UIImage*)> setBackground{"setBackground:"};
        static inline const objc::Sel<void(NSString*)> insertText{"insertText:"};
        static inline const objc::Sel<void()> deleteBackward{"deleteBackward"};
        static inline const objc::Sel<bool()> hasText{"hasText"};
    };

private:
    Ref<NSString> text_, placeholder_;
    Ref<UIImage> background_;
};
