/*
 * Holds the table of logical screen sizes and a bounds-checked lookup into it by plain number.
 */
#include "Devices/KZTDeviceResolution.h"

// The row order must match the enum values: index 5 is 393 by 852.
const CGSize KZTDeviceResolutionSize[KZTDeviceResolutionCount] = {
    {320, 568}, {320, 693},  {375, 667},  {375, 812},  {390, 844},  {393, 852},  {414, 736},  {414, 896},   {428, 926},
    {430, 932}, {744, 1133}, {768, 1024}, {810, 1080}, {820, 1180}, {834, 1112}, {834, 1194}, {1024, 1366},
};

CGSize kzt_deviceResolutionSize(long resolution) {
    if (resolution < 0 || resolution >= KZTDeviceResolutionCount) return CGSizeZero;
    return KZTDeviceResolutionSize[resolution];
}
