// DebugHierarchyFoundation: the platform's view-debugging service. It runs inside the application's
// process and answers requests about the live object hierarchy (application, scenes, windows,
// views, view controllers, layers, constraints, layout guides, screens) as JSON documents whose
// schema is written down in README.md beside this file.
//
// The framework is a loadable bundle of the runtime root. Nobody links it: a client loads the bundle,
// opens the support library (libViewDebuggerSupport.dylib, which teaches the service the toolkit's
// objects) and reaches the service by name: the classes DebugHierarchyTargetHub and
// DebugHierarchyRequest, and the function DBGEncodeValueAsJSONCompatibleValue.
#pragma once

#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"

// Errors of the service: requests that cannot be read, values that cannot be encoded.
extern OBJC_EXPORT NSString* const DebugHierarchyErrorDomain;  // "DebugHierarchyErrorDomain"
enum DebugHierarchyErrorCode : long {
    DebugHierarchyErrorBadRequest = 1,       // the request text, its JSON or one of its keys is malformed
    DebugHierarchyErrorUnknownAction = 2,    // "actionClass" names no action class of the service
    DebugHierarchyErrorUnencodableValue = 3, // a value does not have the form its format asks for
    DebugHierarchyErrorUnknownFormat = 4,    // the format is none of the service's formats
    DebugHierarchyErrorAnswer = 5,           // the answer could not be written as JSON
};

// The groups of the answer's "topLevelGroups", one per kind of object.
extern OBJC_EXPORT NSString* const DBGGroupApplication;       // "com.apple.UIKit.UIApplication"
extern OBJC_EXPORT NSString* const DBGGroupScreen;            // "com.apple.UIKit.UIScreen"
extern OBJC_EXPORT NSString* const DBGGroupScene;             // "com.apple.UIKit.UIScene"
extern OBJC_EXPORT NSString* const DBGGroupWindow;            // "com.apple.UIKit.UIWindow"
extern OBJC_EXPORT NSString* const DBGGroupView;              // "com.apple.UIKit.UIView"
extern OBJC_EXPORT NSString* const DBGGroupViewController;    // "com.apple.UIKit.UIViewController"
extern OBJC_EXPORT NSString* const DBGGroupLayoutConstraint;  // "com.apple.UIKit.NSLayoutConstraint"
extern OBJC_EXPORT NSString* const DBGGroupLayoutGuide;       // "com.apple.UIKit.UILayoutGuide"
extern OBJC_EXPORT NSString* const DBGGroupLayer;             // "com.apple.QuartzCore.CALayer"

// Visibility of an object, a bit set; a property action's "visibility" is a mask over these bits.
enum DBGVisibility : unsigned {
    DBGVisibilityShown = 1,        // on screen as far as the object's own state goes
    DBGVisibilityHidden = 2,       // hidden, or fully transparent, itself or through an ancestor
    DBGVisibilityOffscreen = 4,    // outside its window's bounds
    DBGVisibilityNotInWindow = 8,  // in no window
};

// Options of a property, a bit set; the property actions' "options" filter compares with these.
enum DBGPropertyOptions : unsigned {
    DBGPropertyOptionVisual = 1,  // images and encoded layers: costly, fetched on demand
};

// Logical types ("DebugHierarchyLogicalPropertyType" and a suffix) and formats of property values.
extern OBJC_EXPORT NSString* const DBGLogicalTypeBool;
extern OBJC_EXPORT NSString* const DBGLogicalTypeNumber;
extern OBJC_EXPORT NSString* const DBGLogicalTypeEnum;
extern OBJC_EXPORT NSString* const DBGLogicalTypeString;
extern OBJC_EXPORT NSString* const DBGLogicalTypeColor;
extern OBJC_EXPORT NSString* const DBGLogicalTypeImage;
extern OBJC_EXPORT NSString* const DBGLogicalTypePoint;
extern OBJC_EXPORT NSString* const DBGLogicalTypeSize;
extern OBJC_EXPORT NSString* const DBGLogicalTypeRect;
extern OBJC_EXPORT NSString* const DBGLogicalTypeInsets;
extern OBJC_EXPORT NSString* const DBGLogicalTypeMatrix4;
extern OBJC_EXPORT NSString* const DBGLogicalTypeCustom;
extern OBJC_EXPORT NSString* const DBGLogicalTypeObjectInfo;

extern OBJC_EXPORT NSString* const DBGFormatBool;          // "b"
extern OBJC_EXPORT NSString* const DBGFormatInteger;       // "integer"
extern OBJC_EXPORT NSString* const DBGFormatUInteger;      // "uinteger"
extern OBJC_EXPORT NSString* const DBGFormatCGFloat;       // "CGf"
extern OBJC_EXPORT NSString* const DBGFormatCGf2;          // "CGf, CGf"
extern OBJC_EXPORT NSString* const DBGFormatCGf4;          // "CGf, CGf, CGf, CGf"
extern OBJC_EXPORT NSString* const DBGFormatCGf16;         // "CGf" sixteen times, joined by ", "
extern OBJC_EXPORT NSString* const DBGFormatString;        // "public.plain-text"
extern OBJC_EXPORT NSString* const DBGFormatColor;         // "color": a colour object, as described
extern OBJC_EXPORT NSString* const DBGFormatColorSRGB;     // "color.srgb": the encoded colour
extern OBJC_EXPORT NSString* const DBGFormatPNG;           // "public.png"
extern OBJC_EXPORT NSString* const DBGFormatCustom;        // "custom"
extern OBJC_EXPORT NSString* const DBGFormatObjectInfo;    // "objectInfo"

// The key of the options dictionary that the value fallbacks fill.
extern OBJC_EXPORT NSString* const DBGPropertyFormatOptionKey;  // "propertyFormat"

// The service's JSON value encoder, found by name in the bundle. Turns a value (as a property reader
// or the value fallbacks give it) into a JSON-compatible object for the format. Answers nil for a nil
// value, and nil with an error when the value does not have the form the format asks for. The result
// is retained (+1): the caller takes ownership.
extern "C" OBJC_EXPORT objc_object* DBGEncodeValueAsJSONCompatibleValue(objc_object* value, NSString* format,
                                                                        Ref<NSError>* error);

class JSONWriter;
// A number or a structure box (whose fallback is the service's) under a numeric format ("b",
// "integer", "uinteger", "CGf" and its lists), written without the objects the encoder makes: the
// member "propertyValue" and the value's JSON text, as the record of the encoder's object of it is
// written, into the open object of `json`. 1 when written; 0 when the encoder gives no value for it
// (nothing written); -1 for any other value or format (nothing written: the encoder's road).
extern "C" OBJC_EXPORT int DBGWriteNumericPropertyValue(objc_object* value, NSString* format, JSONWriter* json);

// The value fallbacks that the service adds to NSValue (numbers included), UIColor and UIImage:
// `fallback_debugHierarchyValueWithOutOptions:outError:` answers the value in the form the encoder
// takes (a number stays a number, a structure box becomes the array of its numeric fields, a colour
// its sRGB components, an image its PNG data) and, when an options out-parameter is given, sets
// "propertyFormat" in it to the format of that form.
struct DebugHierarchyValueFallback {
    static inline const objc::Sel<Ref<NSObject>(Ref<NSDictionary>*, Ref<NSError>*)>
        fallback_debugHierarchyValueWithOutOptions_outError{"fallback_debugHierarchyValueWithOutOptions:outError:"};
};

namespace dbg {
// The encoder's C++ face: the same as the exported function, without the ownership hand-over.
OBJC_EXPORT Ref<NSObject> encodeValue(id value, NSString* format, Ref<NSError>* error);
// An error of the service's domain with a description.
OBJC_EXPORT Ref<NSError> error(long code, std::string_view description);
}  // namespace dbg
