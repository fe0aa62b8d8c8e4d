// The logical screen sizes (points, portrait) that the per-resolution snapshots and the device
// catalogue use: indexes 0 to 9 are phone sizes, 10 to 16 pad sizes.
#pragma once

#include "CoreGraphics/CGGeometry.h"
#include "objc/objc.h"

enum KZTDeviceResolution : long {
    KZTDeviceResolution320x568 = 0,
    KZTDeviceResolution320x693 = 1,
    KZTDeviceResolution375x667 = 2,
    KZTDeviceResolution375x812 = 3,
    KZTDeviceResolution390x844 = 4,
    KZTDeviceResolution393x852 = 5,
    KZTDeviceResolution414x736 = 6,
    KZTDeviceResolution414x896 = 7,
    KZTDeviceResolution428x926 = 8,
    KZTDeviceResolution430x932 = 9,
    KZTDeviceResolution744x1133 = 10,
    KZTDeviceResolution768x1024 = 11,
    KZTDeviceResolution810x1080 = 12,
    KZTDeviceResolution820x1180 = 13,
    KZTDeviceResolution834x1112 = 14,
    KZTDeviceResolution834x1194 = 15,
    KZTDeviceResolution1024x1366 = 16,
};

inline constexpr long KZTDeviceResolutionCount = 17;

// The table, indexed by KZTDeviceResolution.
extern OBJC_EXPORT const CGSize KZTDeviceResolutionSize[KZTDeviceResolutionCount];

// The table's size for an index; for an index outside 0 to 16, a zero size. Exported for callers
// outside the library.
extern "C" OBJC_EXPORT CGSize kzt_deviceResolutionSize(long resolution);
