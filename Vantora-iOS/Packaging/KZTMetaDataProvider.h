// KZTMetaDataProvider: the names of snapshot and screenshot files and the metadata dictionary of a
// package (its "Info.plist", and the "metadata" of a snapshot reply).
//
// File name (without extension): process, model and system joined by "_" ("MyApp_iPhone15,2_iOS16.2"),
// then "_<link-time UIKit version>" when the UIKit the app was linked against is of another thousand
// than the one it runs with, then "_<name>" numbered per name ("Home", "Home_2", "Home_3" ...), then
// "_Portrait_UpsideDown", "_Landscape_Right" or "_Landscape_Left" for interface orientations 2, 3 and
// 4, then "_Dark" for dark traits. The model is the one given, else SIMULATOR_MODEL_IDENTIFIER, else
// the hardware model. The name comes from outside: path separators and NUL bytes in it (and in the
// process name and model) become "_", and it is cut to 80 bytes (the process name to 40, the model to
// 24), so that a file name always stays one name inside its folder. The counters are per provider,
// keyed by the name so made, and shared by packages, collections and screenshots.
//
// Metadata: 34 entries (bundle, device, screen, system, file name, PID, timestamp, orientation, the
// twelve traits, UUID, the UIKit version numbers and "VHSFormatVersion"), then the SIMULATOR_*
// variables that are set. A missing text value is written as "".
#pragma once

#include <cstdint>
#include <functional>

#include "Foundation/NSDate.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSUUID.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITraitCollection.h"
#include "UIKit/UIWindow.h"

class OBJC_EXPORT KZTMetaDataProvider : public NSObject {
    OBJC_CLASS(KZTMetaDataProvider, NSObject)
public:
    using ScreenshotCompletion = std::function<void(UIImage* image)>;

    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSDateFormatter>()> dateFormatter{"dateFormatter"};
        static inline const objc::Sel<Ref<NSMutableDictionary>()> screenshotNames{"screenshotNames"};
        static inline const objc::Sel<uint32_t()> uiKitLinkTimeVersionNumber{"uiKitLinkTimeVersionNumber"};
        static inline const objc::Sel<uint32_t()> uiKitRunTimeVersionNumber{"uiKitRunTimeVersionNumber"};
        // Each call advances the counter of its name.
        static inline const objc::Sel<Ref<NSString>(NSString*, long, UITraitCollection*)> fileNameWithName_orientation_traits{
            "fileNameWithName:orientation:traits:"};
        static inline const objc::Sel<Ref<NSString>(NSString*, NSString*, long, UITraitCollection*)>
            fileNameWithName_model_orientation_traits{"fileNameWithName:model:orientation:traits:"};
        static inline const objc::Sel<Ref<NSMutableDictionary>(NSString*, long, UITraitCollection*, NSDate*, NSUUID*)>
            metadataWithFileName_orientation_traits_date_uuid{"metadataWithFileName:orientation:traits:date:uuid:"};
        // 15 when both UIKit version numbers are 5000 or more, else 14.
        static inline const objc::Sel<Ref<NSNumber>()> compatibilityVersion{"compatibilityVersion"};
        // Class methods: the whole-application screenshot; the full-page screenshot of a window,
        // made by the full-page screenshot maker (the completion gets nil when there is none).
        static inline const objc::Sel<Ref<UIImage>()> screenshot{"screenshot"};
        static inline const objc::Sel<void(UIWindow*, UIScrollView*, long, long, long, unsigned long, ScreenshotCompletion)>
            screenshotWithWindow{
                "screenshotWithWindow:scrollRootElement:topOverlap:bottomOverlap:maxImageHeight:waitBeforeCapture:completion:"};
    };

    Ref<NSString> fileName(NSString* name, long orientation, UITraitCollection* traits) {
        return objc::send(this, sel::fileNameWithName_orientation_traits, name, orientation, traits);
    }
    Ref<NSString> fileName(NSString* name, NSString* model, long orientation, UITraitCollection* traits) {
        return objc::send(this, sel::fileNameWithName_model_orientation_traits, name, model, orientation, traits);
    }
    Ref<NSMutableDictionary> metadata(NSString* fileName, long orientation, UITraitCollection* traits, NSDate* date, NSUUID* uuid) {
        return objc::send(this, sel::metadataWithFileName_orientation_traits_date_uuid, fileName, orientation, traits, date, uuid);
    }
    uint32_t uiKitLinkTimeVersionNumber() { return objc::send(this, sel::uiKitLinkTimeVersionNumber); }
    uint32_t uiKitRunTimeVersionNumber() { return objc::send(this, sel::uiKitRunTimeVersionNumber); }
    Ref<NSNumber> compatibilityVersion() { return objc::send(this, sel::compatibilityVersion); }
    static Ref<UIImage> screenshot() { return objc::send(class_(), sel::screenshot); }

private:
    Ref<NSDateFormatter> dateFormatter_;
    Ref<NSMutableDictionary> screenshotNames_;
    uint32_t uiKitLinkTimeVersionNumber_ = 0;
    uint32_t uiKitRunTimeVersionNumber_ = 0;
};

// What the full-page screenshot maker (a class of the screenshot services, reached by name) answers.
struct VantoraFullpageScreenshotMakerSel {
    static inline const objc::Sel<void(UIWindow*, UIScrollView*, long, long, long, unsigned long,
                                       KZTMetaDataProvider::ScreenshotCompletion)>
        screenshotWith{"screenshotWith:scrollRootElement:topOverlap:bottomOverlap:maxHeight:waitBeforeCapture:completionHandler:"};
};
