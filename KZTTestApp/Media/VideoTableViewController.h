// Menu: "Table Views" / "Video Cells"
// The video cells screen: a grouped table of 20 rows, each a VideoTableViewCell playing one of three
// clips of the bundle (rows cycle through them), each row as high as its clip's aspect ratio makes
// it at the table's width.
#pragma once

#include <array>

#include "AVFoundation/AVPlayer.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITableViewController.h"

// The view of a cell: backed by a player layer, whose player it shows.
class VideoTableViewCellVideoView : public UIView {
    OBJC_CLASS(VideoTableViewCellVideoView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<AVPlayer>()> player{"player"};
        static inline const objc::Sel<void(AVPlayer*)> setPlayer{"setPlayer:"};
    };
    Ref<AVPlayer> player() { return objc::send(this, sel::player); }
    void setPlayer(AVPlayer* p) { objc::send(this, sel::setPlayer, p); }
};

class VideoTableViewCell : public UITableViewCell {
    OBJC_CLASS(VideoTableViewCell, UITableViewCell)
public:
    // The clips, by their bundle file names.
    enum class Video { earth, uniqlo, bunny };
    static constexpr std::array<Video, 3> allCases{Video::earth, Video::uniqlo, Video::bunny};
    static const char* rawValue(Video v);
    static CGSize size(Video v);
    // The clip's file in the main bundle; nil (and one log line) when the bundle lacks it.
    static Ref<NSURL> url(Video v);
    static constexpr const char* reuseIdentifier = "VideoCell";

    struct sel : UITableViewCell::sel {
        static inline const objc::Sel<VideoTableViewCellVideoView*()> videoView{"videoView"};
        static inline const objc::Sel<void(long)> playVideo{"playVideo:"};
    };
    VideoTableViewCellVideoView* videoView() { return objc::send(this, sel::videoView); }
    void play(Video v) { objc::send(this, sel::playVideo, long(v)); }

private:
    Ref<VideoTableViewCellVideoView> videoView_;
};

class VideoTableViewController : public UITableViewController {
    OBJC_CLASS(VideoTableViewController, UITableViewController)
public:
    static constexpr long kRows = 20;
    static VideoTableViewCell::Video videoFor(NSIndexPath* indexPath);
};
