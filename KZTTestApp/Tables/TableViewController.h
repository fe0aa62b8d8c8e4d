// The base of the catalogue's table screens and the views they share.
//
// TableViewController is a plain view controller that owns one table built in code: made on the first
// read of tableView (in viewDidLoad) with the root view's bounds and the style the class answers
// (+style, plain here; subclasses answer grouped or inset grouped), laid over the root view by its
// autoresizing mask (no constraints), then the shared reusable views registered (registerReusableViews,
// sent so that a subclass's override runs; overrides call the base first), then the data source and
// the delegate: each is the controller only when its class adopts "UITableViewDataSource" /
// "UITableViewDelegate" (a superclass's adoption counts), else nil. A bare controller shows an empty
// plain table.
//
// TableViewCell ("TableViewCell") adds nothing to the platform's cell. TableViewHeader ("TableViewHeader")
// has a title3 label 10 points inside the header's own edges; TableViewFooter ("TableViewFooter") a
// footnote label centred on the footer over a white content view. Their labels follow the content size
// category; the data source sets the text. Neither can be made from an archive (initWithCoder: stops the
// program with "init(coder:) has not been implemented").
#pragma once

#include "UIKit/UITableView.h"
#include "UIKit/UITableViewProtocols.h"
#include "UIKit/UIViewController.h"

class TableViewController : public UIViewController {
    OBJC_CLASS(TableViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UITableView>()> tableView{"tableView"};
        static inline const objc::Sel<void(UITableView*)> setTableView{"setTableView:"};
        static inline const objc::Sel<long()> style{"style"};
        static inline const objc::Sel<void()> registerReusableViews{"registerReusableViews"};
    };
    Ref<UITableView> tableView() { return objc::send(this, sel::tableView); }
    long style() { return objc::send(this, sel::style); }

private:
    Ref<UITableView> tableView_;
};

class TableViewCell : public UITableViewCell {
    OBJC_CLASS(TableViewCell, UITableViewCell)
public:
    static Ref<NSString> reuseIdentifier() { return "TableViewCell"_ns; }
};

class TableViewHeader : public UITableViewHeaderFooterView {
    OBJC_CLASS(TableViewHeader, UITableViewHeaderFooterView)
public:
    struct sel : UITableViewHeaderFooterView::sel {
        static inline const objc::Sel<void()> configure{"configure"};
    };
    static Ref<NSString> reuseIdentifier() { return "TableViewHeader"_ns; }
    UILabel* label() const { return label_.get(); }

private:
    Ref<UILabel> label_;
};

class TableViewFooter : public UITableViewHeaderFooterView {
    OBJC_CLASS(TableViewFooter, UITableViewHeaderFooterView)
public:
    struct sel : UITableViewHeaderFooterView::sel {
        static inline const objc::Sel<void()> configure{"configure"};
    };
    static Ref<NSString> reuseIdentifier() { return "TableViewFooter"_ns; }
    UILabel* label() const { return label_.get(); }

private:
    Ref<UILabel> label_;
};
