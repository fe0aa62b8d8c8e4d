/*
 * Plays bundled clips in table rows, with one player per cell view. The table asks for a row's
 * height and cell separately, and both answers go through videoFor, so the clip and its aspect
 * ratio agree. A cell creates its player on the first play request and drops it in
 * prepareForReuse, which lets the next row choose another clip. The player itself is held by the
 * video view's backing layer, not by the cell.
 */
#include "Media/VideoTableViewController.h"

#include "AVFoundation/AVPlayerLayer.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSIndexPath.h"
#include "Foundation/NSLog.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"

// The cell's view ---------------------------------------------------------------------------------

struct VideoTableViewCellVideoView::Impl {
    // UIKit asks the class for its layer type when it creates a view, so the player layer is the
    // view's own layer and follows its bounds without extra layout code.
    static Class layerClass(Class) { return AVPlayerLayer::class_(); }
    // The checked cast gives null for a layer of another type, and both accessors below allow for
    // that.
    static AVPlayerLayer* playerLayer(VideoTableViewCellVideoView* self) { return objc::dyn<AVPlayerLayer>(self->layer()); }
    static Ref<AVPlayer> player(VideoTableViewCellVideoView* self) {
        AVPlayerLayer* l = playerLayer(self);
        return l ? l->player() : nullptr;
    }
    static void setPlayer(VideoTableViewCellVideoView* self, AVPlayer* p) {
        if (AVPlayerLayer* l = playerLayer(self)) l->setPlayer(p);
    }
};

OBJC_IMPLEMENTATION(VideoTableViewCellVideoView) {
    objc::methods(cls, {OBJC_CLASS_METHOD(layerClass), OBJC_METHOD(player), OBJC_METHOD(setPlayer)});
}

// The cell --------------------------------------------------------------------------------------------

const char* VideoTableViewCell::rawValue(Video v) {
    switch (v) {
    case Video::earth: return "file_example_MOV_480_700kB.mov";
    case Video::uniqlo: return "feature_01_01_210507_pc_576x576.mp4";
    case Video::bunny: return "big_buck_bunny_240p_1mb.mp4";
    }
    return "";
}

// Pixel sizes are written out so that row heights are known before a clip is loaded. A new clip
// needs a nonzero size here, because the height calculation divides by the width.
CGSize VideoTableViewCell::size(Video v) {
    switch (v) {
    case Video::earth: return CGSizeMake(480, 270);
    case Video::uniqlo: return CGSizeMake(576, 576);
    case Video::bunny: return CGSizeMake(320, 240);
    }
    return CGSizeZero;
}

Ref<NSURL> VideoTableViewCell::url(Video v) {
    std::string raw = rawValue(v);
    // The bundle lookup takes name and extension apart, and the split is at the first dot:
    // "big_buck_bunny_240p_1mb.mp4" gives "big_buck_bunny_240p_1mb" and "mp4". A file name with an
    // earlier dot would be cut in the wrong place.
    size_t dot = raw.find('.');
    Ref<NSString> name = NSStr(raw.substr(0, dot)), extension = NSStr(raw.substr(dot + 1));
    Ref<NSURL> url = NSBundle::mainBundle()->URLForResource(name.get(), extension.get());
    if (!url) NSLog("VideoTableViewCell: the clip %s is not in the bundle", raw.c_str());
    return url;
}

struct VideoTableViewCell::Impl {
    static void addVideoView(VideoTableViewCell* self) {
        Ref<VideoTableViewCellVideoView> v = objc::ref_cast<VideoTableViewCellVideoView>(
            objc::init(objc::ref_cast<UIView>(VideoTableViewCellVideoView::alloc()), UIView::sel::initWithFrame, CGRectZero));
        self->videoView_ = v;
        // Grey shows wherever the layer draws no video, for instance when the clip is missing.
        v->setBackgroundColor(UIColor::grayColor());
        UIView* content = self->contentView();
        content->addSubview(v);
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        UILayoutGuide* margins = content->layoutMarginsGuide();
        Ref<NSArray> constraints = NSArray::of(v->topAnchor()->constraintEqualToAnchor(margins->topAnchor()),
                                               v->bottomAnchor()->constraintEqualToAnchor(margins->bottomAnchor()),
                                               v->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
                                               v->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()));
        NSLayoutConstraint::activateConstraints(constraints);
    }
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(VideoTableViewCell* self, long style, NSString* identifier) {
        // Cleared before super runs, so a videoView call made during the superclass's initialiser
        // gets null.
        self->videoView_ = nullptr;
        Ref<UITableViewCell> me =
            objc::sendSuper(self, VideoTableViewCell::class_(), UITableViewCell::sel::initWithStyle_reuseIdentifier, style, identifier);
        // An initialiser may return another object than self, so the view is added to the cell
        // that came back.
        if (auto* cell = objc::dyn<VideoTableViewCell>(me.get())) addVideoView(cell);
        return me;
    }
    static VideoTableViewCellVideoView* videoView(VideoTableViewCell* self) { return self->videoView_.get(); }
    // A player for the clip when the view has none (a clip the bundle lacks gives none), then play.
    static void playVideo(VideoTableViewCell* self, long video) {
        // An existing player is kept and resumed, and the video argument is then ignored.
        // Switching a cell to another clip therefore requires prepareForReuse first.
        Ref<AVPlayer> player = self->videoView_->player();
        if (!player) {
            Ref<NSURL> url = VideoTableViewCell::url(Video(video));
            if (!url) return;
            player = AVPlayer::playerWithURL(url);
            self->videoView_->setPlayer(player);
        }
        player->play();
    }
    static void prepareForReuse(VideoTableViewCell* self) {
        objc::sendSuper(self, VideoTableViewCell::class_(), UITableViewCell::sel::prepareForReuse);
        // Without this a recycled cell would go on with its old clip: a cell from row 0 (earth)
        // reused for row 4 must show uniqlo, as 4 % 3 = 1.
        self->videoView_->setPlayer(nullptr);
    }
};

OBJC_IMPLEMENTATION(VideoTableViewCell) {
    objc::methods(cls, {
        OBJC_METHOD(initWithStyle_reuseIdentifier),
        OBJC_METHOD(videoView),
        OBJC_METHOD(playVideo),
        OBJC_METHOD(prepareForReuse),
    });
}

// The screen ------------------------------------------------------------------------------------------

VideoTableViewCell::Video VideoTableViewController::videoFor(NSIndexPath* indexPath) {
    // Rows 0, 1 and 2 give earth, uniqlo and bunny, row 3 starts again, and the last row, 19,
    // gives uniqlo (19 % 3 = 1).
    return VideoTableViewCell::allCases[size_t(indexPath->row()) % VideoTableViewCell::allCases.size()];
}

struct VideoTableViewController::Impl {
    using TV = UITableView;
    static void viewDidLoad(VideoTableViewController* self) {
        objc::sendSuper(self, VideoTableViewController::class_(), UIViewController::sel::viewDidLoad);
        // Must precede the first dequeue, which raises an exception for an unregistered
        // identifier. The table creates registered cells through initWithStyle:reuseIdentifier:,
        // where the video view is added.
        objc::send(self->tableView(), TV::sel::registerClass_forCellReuseIdentifier, VideoTableViewCell::class_(),
                   NSStr(VideoTableViewCell::reuseIdentifier));
    }
    static long tableView_numberOfRowsInSection(VideoTableViewController*, UITableView*, long) { return kRows; }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(VideoTableViewController*, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = objc::send(table, TV::sel::dequeueReusableCellWithIdentifier_forIndexPath,
                                               NSStr(VideoTableViewCell::reuseIdentifier), path);
        // Playback is requested while the cell is being prepared, before the table has put it on
        // screen.
        if (auto* video = objc::dyn<VideoTableViewCell>(cell.get())) video->play(videoFor(path));
        return cell;
    }
    static CGFloat tableView_heightForRowAtIndexPath(VideoTableViewController*, UITableView* table, NSIndexPath* path) {
        CGSize size = VideoTableViewCell::size(videoFor(path));
        // Scales the clip's height to the table's width. At 390 points, earth gives 270 * 390 /
        // 480 = 219.375, uniqlo 390 and bunny 292.5.
        return size.height * table->frame().size.width / size.width;
    }
};

OBJC_IMPLEMENTATION(VideoTableViewController) {
    using DS = UITableView::sel;
    objc::methods(cls, {
        OBJC_METHOD(viewDidLoad),
        objc::method<&Impl::tableView_numberOfRowsInSection>(DS::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(DS::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::tableView_heightForRowAtIndexPath>(DS::tableView_heightForRowAtIndexPath),
    });
}
