// A news row: a blue read-notification dot, an 84 x 56 picture, the title (bold 17, any number of
// lines) and 3 points below it the summary (caption 1, any number of lines), then a disclosure
// indicator. The cell makes every subview itself and answers imageView, textLabel and
// detailTextLabel with its own picture, title and summary. A row is at least 66 points high (the
// picture 5 points inside the top and bottom) and the text block stays 8 points inside them. Reuse
// cancels the picture's download and shows the "newspaper" placeholder. It cannot be made from an
// archive.
#pragma once

#include "UIKit/UITableViewCell.h"

class NewsTableViewCell : public UITableViewCell {
    OBJC_CLASS(NewsTableViewCell, UITableViewCell)
public:
    struct sel : UITableViewCell::sel {
        static inline const objc::Sel<UILabel*()> readNotification{"readNotification"};
        static inline const objc::Sel<void()> setupReadNotification{"setupReadNotification"};
        static inline const objc::Sel<void()> setupImageView{"setupImageView"};
        static inline const objc::Sel<void()> setupLabels{"setupLabels"};
    };
    UILabel* readNotification() { return objc::send(this, sel::readNotification); }

private:
    void makeSubviews();
    Ref<UIImageView> customImageView_;
    Ref<UILabel> customTextLabel_, customDetailTextLabel_, readNotification_;
};
