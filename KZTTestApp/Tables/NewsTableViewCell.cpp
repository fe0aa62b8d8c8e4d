/*
 * Builds a news cell with an unread dot, a thumbnail and two stacked texts, laid out by
 * constraints so that the content can set the height. The cell makes its own views and returns
 * them from the standard cell accessors, so callers fill it like a built-in one. The initialiser
 * creates the views, runs the superclass, then runs three setup steps from left to right, each
 * anchored to the view placed before it. Reuse stops a pending download and restores the
 * placeholder.
 */
#include "Tables/NewsTableViewCell.h"

#include "Tables/TablesSupport.h"
#include "Tables/UIImageView+Download.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIFontMetrics.h"

namespace {
using N = NewsTableViewCell;
// 1000 is a required priority; 999 is the strongest that may still give way. 251 is just above a
// plain view's default hugging of 250.
constexpr float kRequired = 1000, kAlmostRequired = 999, kLowHugging = 251;

// Returns the constraint so the call fits inside an array. The priority has to be set before
// activation, because UIKit does not allow an active constraint to go from required to optional.
Ref<NSLayoutConstraint> withPriority(Ref<NSLayoutConstraint> c, float priority) {
    c->setPriority(priority);
    return c;
}
void setHugging(UIView* v, float priority, long axis) {
    objc::send(v, UIView::sel::setContentHuggingPriority_forAxis, priority, axis);
}
void setResistance(UIView* v, float priority, long axis) {
    objc::send(v, UIView::sel::setContentCompressionResistancePriority_forAxis, priority, axis);
}
}  // namespace

// Fills the fields that the accessors and setup steps read. A second call would swap the fields
// while the old views stayed in the cell.
void NewsTableViewCell::makeSubviews() {
    customImageView_ = kzt::makeView<UIImageView>();
    customTextLabel_ = kzt::makeView<UILabel>();
    customDetailTextLabel_ = kzt::makeView<UILabel>();
    readNotification_ = kzt::makeView<UILabel>();
}

struct NewsTableViewCell::Impl {
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(N* self, long style, NSString* identifier) {
        // Runs before the superclass initialiser because the overridden accessors return these
        // fields: a request for textLabel during that call would otherwise get null.
        self->makeSubviews();
        Ref<UITableViewCell> me = objc::sendSuper(self, N::class_(), UITableViewCell::sel::initWithStyle_reuseIdentifier, style, identifier);
        if (!me) return nullptr;
        self->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        // The order matters: the picture is constrained to the dot and the text container to the
        // picture, and each neighbour must already be in the content view.
        objc::send(self, sel::setupReadNotification);
        objc::send(self, sel::setupImageView);
        objc::send(self, sel::setupLabels);
        return me;
    }
    // The cell can only be made in code; decoding one from a nib or storyboard ends in the fatal
    // error.
    static Ref<UIView> initWithCoder(N* self, NSCoder*) {
        self->makeSubviews();
        kzt::fatalError("init(coder:) has not been implemented");
    }
    // These accessors hand out borrowed pointers; the cell's Ref fields keep the views alive.
    static UIImageView* imageView(N* self) { return self->customImageView_.get(); }
    static UILabel* textLabel(N* self) { return self->customTextLabel_.get(); }
    static UILabel* detailTextLabel(N* self) { return self->customDetailTextLabel_.get(); }
    static UILabel* readNotification(N* self) { return self->readNotification_.get(); }
    static void prepareForReuse(N* self) {
        objc::sendSuper(self, N::class_(), UITableViewCell::sel::prepareForReuse);
        // A download still running for the previous story could otherwise put its picture in the
        // cell's next row. There may be no task, hence the test.
        if (Ref<NSURLSessionDataTask> task = UIImageView_Download::task(self->customImageView_.get())) task->cancel();
        objc::send(self->customImageView_.get(), UIImageView::sel::setImage, UIImageView_Download::placeholder());
    }

    static void setupReadNotification(N* self) {
        UILabel* dot = self->readNotification_.get();
        dot->setText("\u2022"_ns);
        dot->setFont(UIFont::systemFontOfSize(36));
        dot->setTextColor(UIColor::colorWithRed(0.04, 0.5, 0.95, 1));
        // Required hugging and resistance hold the dot to its glyph's width, so the picture's
        // leading edge, measured from the dot, stays put.
        setHugging(dot, kRequired, UILayoutConstraintAxisHorizontal);
        setResistance(dot, kRequired, UILayoutConstraintAxisHorizontal);
        UIView* content = self->contentView();
        content->addSubview(dot);
        dot->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The centre is raised 2 points above the content's middle.
        kzt::activate(NSArray::of(dot->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor(), 5),
                                  dot->centerYAnchor()->constraintEqualToAnchor(content->centerYAnchor(), -2)));
    }
    static void setupImageView(N* self) {
        UIImageView* picture = self->customImageView_.get();
        UIView* content = self->contentView();
        content->addSubview(picture);
        picture->setTranslatesAutoresizingMaskIntoConstraints(false);
        setHugging(picture, kLowHugging, UILayoutConstraintAxisVertical);
        setHugging(picture, kLowHugging, UILayoutConstraintAxisHorizontal);
        UILabel* dot = self->readNotification_.get();
        // The fixed height and the two 5-point gaps ask for at least 56 + 5 + 5 = 66 points of
        // content height. The gaps are at 999 so that a temporarily shorter cell bends them
        // instead of causing a conflict.
        kzt::activate(NSArray::of(
            picture->widthAnchor()->constraintEqualToConstant(84), picture->heightAnchor()->constraintEqualToConstant(56),
            withPriority(picture->topAnchor()->constraintGreaterThanOrEqualToAnchor(content->topAnchor(), 5), kAlmostRequired),
            withPriority(picture->bottomAnchor()->constraintLessThanOrEqualToAnchor(content->bottomAnchor(), -5), kAlmostRequired),
            picture->leadingAnchor()->constraintEqualToAnchor(dot->trailingAnchor(), 5),
            picture->centerYAnchor()->constraintEqualToAnchor(content->centerYAnchor())));
    }
    static void setupLabels(N* self) {
        UIView* content = self->contentView();
        // Groups the two labels so that they can be centred vertically as one block beside the
        // picture.
        Ref<UIView> container = kzt::makeView<UIView>();
        container->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(container);
        UILabel* title = self->customTextLabel_.get();
        Ref<UIFontMetrics> body = UIFontMetrics::metricsForTextStyle(UIFontTextStyleBody);
        // The bold 17-point font is scaled with the user's text size, using the body style's
        // curve.
        title->setFont(body->scaledFontForFont(UIFont::boldSystemFontOfSize(17)));
        // Zero lines means no limit, so long titles wrap and make the cell taller.
        title->setNumberOfLines(0);
        title->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(title);
        setHugging(title, kRequired, UILayoutConstraintAxisVertical);
        setHugging(title, kRequired, UILayoutConstraintAxisHorizontal);
        setResistance(title, kRequired, UILayoutConstraintAxisVertical);
        UILabel* summary = self->customDetailTextLabel_.get();
        summary->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleCaption1));
        summary->setNumberOfLines(0);
        summary->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(summary);
        setHugging(summary, kRequired, UILayoutConstraintAxisVertical);
        setHugging(summary, kRequired, UILayoutConstraintAxisHorizontal);
        // One below the title's 1000: when height runs short, the summary is squeezed first and
        // the title stays whole.
        setResistance(summary, kAlmostRequired, UILayoutConstraintAxisVertical);
        UIImageView* picture = self->customImageView_.get();
        // The texts run down from the container's top with 3 points between them, and the
        // container keeps at least 8 points from the content's top and bottom. A 20-point title
        // and a 30-point summary need 20 + 3 + 30 + 16 = 69 points, more than the picture's 66, so
        // the text then sets the height. The trailing limits are inequalities, which lets short
        // texts keep their natural width.
        kzt::activate(NSArray::of(
            title->topAnchor()->constraintEqualToAnchor(container->topAnchor()),
            title->leadingAnchor()->constraintEqualToAnchor(container->leadingAnchor()),
            title->trailingAnchor()->constraintLessThanOrEqualToAnchor(container->trailingAnchor()),
            summary->topAnchor()->constraintEqualToAnchor(title->bottomAnchor(), 3),
            summary->leadingAnchor()->constraintEqualToAnchor(container->leadingAnchor()),
            summary->trailingAnchor()->constraintLessThanOrEqualToAnchor(container->trailingAnchor()),
            summary->bottomAnchor()->constraintLessThanOrEqualToAnchor(container->bottomAnchor()),
            container->topAnchor()->constraintGreaterThanOrEqualToAnchor(content->topAnchor(), 8),
            container->leadingAnchor()->constraintEqualToAnchor(picture->trailingAnchor(), 8),
            container->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor()),
            container->centerYAnchor()->constraintEqualToAnchor(content->centerYAnchor()),
            container->bottomAnchor()->constraintLessThanOrEqualToAnchor(content->bottomAnchor(), -8)));
    }
};

// Registering the accessors under the UITableViewCell selectors is what makes them replace the
// built-in views. The setup steps are registered too, since the initialiser sends them as
// messages.
OBJC_IMPLEMENTATION(NewsTableViewCell) {
    objc::methods(cls, {
        objc::method<&Impl::initWithStyle_reuseIdentifier>(UITableViewCell::sel::initWithStyle_reuseIdentifier),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        objc::method<&Impl::imageView>(UITableViewCell::sel::imageView),
        objc::method<&Impl::textLabel>(UITableViewCell::sel::textLabel),
        objc::method<&Impl::detailTextLabel>(UITableViewCell::sel::detailTextLabel),
        OBJC_METHOD(readNotification),
        objc::method<&Impl::prepareForReuse>(UITableViewCell::sel::prepareForReuse),
        OBJC_METHOD(setupReadNotification),
        OBJC_METHOD(setupImageView),
        OBJC_METHOD(setupLabels),
    });
}
