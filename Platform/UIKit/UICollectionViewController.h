// UICollectionViewController: a controller whose view is a collection view, made in loadView with
// the controller's layout and with the controller as its data source and delegate.
#pragma once

#include "UIKit/UICollectionView.h"
#include "UIKit/UIViewController.h"

class OBJC_EXPORT UICollectionViewController : public UIViewController {
    OBJC_CLASS(UICollectionViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UICollectionViewController>(UICollectionViewLayout*)> initWithCollectionViewLayout{
            "initWithCollectionViewLayout:"};
        static inline const objc::Sel<Ref<UICollectionView>()> collectionView{"collectionView"};
        static inline const objc::Sel<void(UICollectionView*)> setCollectionView{"setCollectionView:"};
        static inline const objc::Sel<Ref<UICollectionViewLayout>()> collectionViewLayout{"collectionViewLayout"};
    };
    Ref<UICollectionView> collectionView() { return objc::send(this, sel::collectionView); }

private:
    Ref<UICollectionViewLayout> layout_;
};
