// The hooks into an outside vector-animation package, known by class name only.
//
// KZTVectorAnimation: the load step. hookToVectorAnimation hooks the newer animation view class
// ("VectorAnimationView") and the older one ("VectorAnimationClassicView"), each when it exists,
// and answers whether one did. dumpToURL: copies the main bundle's animation files (".json" files at
// any depth whose top level is an object with "assets" and "layers") flat into the folder
// "animation" of the working directory, after removing it, and registers each file's fingerprint
// under its animation name (the file name without the extension). A second file of a name already
// copied is copied under the name with " 2" (" 3", ...) added, and registered under that name, unless
// its content is the same; so every name a view reports is the name of its own file.
//
// KZTVectorAnimationView / KZTVectorAnimationClassicView: each hooked class's instances register
// for capture from init, initWithFrame: and initWithCoder: (the older class: the last two), and the
// class answers the property-description protocol: the view list, then "kztAnimationProgress" and
// "kztAnimationFileName"; "kztLayersTree" has no value. The newer view's file name comes from its
// animation model by fingerprint (the empty text when unknown), its progress from its
// "currentProgress"; the older view's from its "sceneModel"'s "cacheKey" and its "animationProgress".
//
// KZTVectorAnimationGetter: the fingerprint table. A fingerprint is a canonical text of an
// animation's "v", "ddd", "ip", "op", "fr", "w", "h" and the names of its layers in "ind" order:
//   v:"5.7.4",ddd:0,ip:0,op:60,fr:29.97,w:512,h:512,layers:["Logo","Bg"]
// Texts are JSON strings (so "A,B" and "A","B" differ); numbers keep their value (60 and 60.0 read
// 60, 29.97 stays 29.97); a missing or other value reads as "" for texts and 0 for numbers.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSData.h"
#include "Foundation/NSURL.h"

extern OBJC_EXPORT NSString* const KZTAnimationProgressPropertyName;  // "kztAnimationProgress"
extern OBJC_EXPORT NSString* const KZTAnimationFileNamePropertyName;  // "kztAnimationFileName"

class OBJC_EXPORT KZTVectorAnimation : public NSObject {
    OBJC_CLASS(KZTVectorAnimation, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<bool()> hookToVectorAnimation{"hookToVectorAnimation"};
        static inline const objc::Sel<Ref<NSURL>(NSURL*)> dumpToURL{"dumpToURL:"};
        static inline const objc::Sel<bool(NSString*, NSString*)> isAnimationFile_animationFileName{"isAnimationFile:animationFileName:"};
        static inline const objc::Sel<void(NSURL*)> clean{"clean:"};
    };
    static bool hookToVectorAnimation() { return objc::send(class_(), sel::hookToVectorAnimation); }
    static Ref<NSURL> dumpToURL(const Ref<NSURL>& url) { return objc::send(class_(), sel::dumpToURL, url.get()); }
    static bool isAnimationFile(NSString* path, NSString* name) {
        return objc::send(class_(), sel::isAnimationFile_animationFileName, path, name);
    }
};

class OBJC_EXPORT KZTVectorAnimationView : public NSObject {
    OBJC_CLASS(KZTVectorAnimationView, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<bool()> hookToVectorAnimation{"hookToVectorAnimation"};
    };
};

class OBJC_EXPORT KZTVectorAnimationClassicView : public NSObject {
    OBJC_CLASS(KZTVectorAnimationClassicView, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<bool()> hookToVectorAnimation{"hookToVectorAnimation"};
    };
};

class OBJC_EXPORT KZTVectorAnimationGetter : public NSObject {
    OBJC_CLASS(KZTVectorAnimationGetter, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void(NSString*, NSData*)> setAnimationFileName_for{"setAnimationFileName:for:"};
        static inline const objc::Sel<Ref<NSString>(id)> getAnimationFileName{"getAnimationFileName:"};
    };
    static void setAnimationFileName(NSString* name, NSData* data) { objc::send(class_(), sel::setAnimationFileName_for, name, data); }
    static Ref<NSString> getAnimationFileName(id object) { return objc::send(class_(), sel::getAnimationFileName, object); }
    // The fingerprint of an animation file's content; empty when it has none.
    static std::string fingerprint(const Ref<NSData>& data);
};
