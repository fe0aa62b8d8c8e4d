/*
 * Defines the strings that the rest of the service shares (error domain, group names, logical
 * types, value formats) and holds the one provider of the process. Control meets here from two
 * sides: a library that knows the toolkit registers its provider, and each request run asks for it
 * during discovery and when it lists the properties of a class. Until a provider is registered the
 * lookup answers null, which RequestRun takes as "no objects, no properties".
 */
#include "DebugHierarchy/DebugHierarchyFoundation.h"

#include <atomic>

#include "DebugHierarchy/DebugHierarchyProvider.h"

NSString* const DebugHierarchyErrorDomain = "DebugHierarchyErrorDomain"_ns;

// RequestRun::writeGroups matches an object to its group by pointer, not by text, so a provider
// has to hand over these constants themselves.
NSString* const DBGGroupApplication = "com.apple.UIKit.UIApplication"_ns;
NSString* const DBGGroupScreen = "com.apple.UIKit.UIScreen"_ns;
NSString* const DBGGroupScene = "com.apple.UIKit.UIScene"_ns;
NSString* const DBGGroupWindow = "com.apple.UIKit.UIWindow"_ns;
NSString* const DBGGroupView = "com.apple.UIKit.UIView"_ns;
NSString* const DBGGroupViewController = "com.apple.UIKit.UIViewController"_ns;
NSString* const DBGGroupLayoutConstraint = "com.apple.UIKit.NSLayoutConstraint"_ns;
NSString* const DBGGroupLayoutGuide = "com.apple.UIKit.UILayoutGuide"_ns;
NSString* const DBGGroupLayer = "com.apple.QuartzCore.CALayer"_ns;

NSString* const DBGLogicalTypeBool = "DebugHierarchyLogicalPropertyTypeBool"_ns;
NSString* const DBGLogicalTypeNumber = "DebugHierarchyLogicalPropertyTypeNumber"_ns;
NSString* const DBGLogicalTypeEnum = "DebugHierarchyLogicalPropertyTypeEnum"_ns;
NSString* const DBGLogicalTypeString = "DebugHierarchyLogicalPropertyTypeString"_ns;
NSString* const DBGLogicalTypeColor = "DebugHierarchyLogicalPropertyTypeColor"_ns;
NSString* const DBGLogicalTypeImage = "DebugHierarchyLogicalPropertyTypeImage"_ns;
NSString* const DBGLogicalTypePoint = "DebugHierarchyLogicalPropertyTypePoint"_ns;
NSString* const DBGLogicalTypeSize = "DebugHierarchyLogicalPropertyTypeSize"_ns;
NSString* const DBGLogicalTypeRect = "DebugHierarchyLogicalPropertyTypeRect"_ns;
NSString* const DBGLogicalTypeInsets = "DebugHierarchyLogicalPropertyTypeInsets"_ns;
NSString* const DBGLogicalTypeMatrix4 = "DebugHierarchyLogicalPropertyTypeMatrix4"_ns;
NSString* const DBGLogicalTypeCustom = "DebugHierarchyLogicalPropertyTypeCustom"_ns;
NSString* const DBGLogicalTypeObjectInfo = "DebugHierarchyLogicalPropertyTypeObjectInfo"_ns;

// The record writer compares the format a fallback reports with the property's own by pointer; an
// equal string in another object would count as a changed format.
NSString* const DBGFormatBool = "b"_ns;
NSString* const DBGFormatInteger = "integer"_ns;
NSString* const DBGFormatUInteger = "uinteger"_ns;
NSString* const DBGFormatCGFloat = "CGf"_ns;
NSString* const DBGFormatCGf2 = "CGf, CGf"_ns;
NSString* const DBGFormatCGf4 = "CGf, CGf, CGf, CGf"_ns;
NSString* const DBGFormatCGf16 =
    "CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf, CGf"_ns;
NSString* const DBGFormatString = "public.plain-text"_ns;
NSString* const DBGFormatColor = "color"_ns;
NSString* const DBGFormatColorSRGB = "color.srgb"_ns;
NSString* const DBGFormatPNG = "public.png"_ns;
NSString* const DBGFormatCustom = "custom"_ns;
NSString* const DBGFormatObjectInfo = "objectInfo"_ns;

NSString* const DBGPropertyFormatOptionKey = "propertyFormat"_ns;

namespace dbg {

namespace {
// A bare pointer: nothing here deletes the provider, and replacing it leaves the former one alive.
std::atomic<ObjectProvider*> gProvider{nullptr};
}

ObjectProvider::~ObjectProvider() = default;

// The release store pairs with the acquire load below, so a thread that sees the pointer also sees
// the provider fully built.
void registerObjectProvider(ObjectProvider* provider) { gProvider.store(provider, std::memory_order_release); }

ObjectProvider* registeredObjectProvider() { return gProvider.load(std::memory_order_acquire); }

Ref<NSError> error(long code, std::string_view description) {
    return NSError::errorWithDescription(DebugHierarchyErrorDomain, code, description);
}

}  // namespace dbg
