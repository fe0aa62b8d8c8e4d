# Precompiled headers. Most of a unit's compile time is parsing headers (60-90% at -O0): the standard
# library and the platform's headers, which nearly every unit includes. A target that compiles many
# units precompiles the headers most of its units include, once, and every unit starts from that.
#
# The include layers stay as they are: a unit still includes what it uses (the precompiled headers
# only speed it up), and a target's precompiled headers are only ones the target may include itself.
# Building with VANTORA_PRECOMPILED_HEADERS OFF checks that every unit includes what it uses.
#
# They are on in the Check build (scripts/test, CI), where parsing is most of the time. Optimised
# (RelWithDebInfo, and scripts/sanitize's build at -O1), GCC 12 reports false warnings from
# std::string's inlined code in units built on precompiled headers (-Wstringop-overflow,
# -Warray-bounds, -Wstringop-overread: GCC bugs 105651 and 105329, like -Wrestrict in CMakeLists.txt)
# that it does not report when the unit parses the headers, so they are off there unless asked for.
if(CMAKE_BUILD_TYPE STREQUAL "Check")
  set(vantora_pch_default ON)
else()
  set(vantora_pch_default OFF)
endif()
option(VANTORA_PRECOMPILED_HEADERS "Precompile the headers most units include" ${vantora_pch_default})

# The sets, from the bottom up; a target takes the sets of the layers it sees.

set(VANTORA_PCH_STD
  <algorithm> <array> <atomic> <cstddef> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <optional> <span> <string> <string_view> <tuple> <unordered_map> <utility> <vector>)
set(VANTORA_PCH_FOUNDATION
  <objc/objc.h> <objc/runtime.h> <objc/NSObject.h> <Foundation/NSString.h> <Foundation/NSArray.h>
  <Foundation/NSDictionary.h>)
set(VANTORA_PCH_GRAPHICS
  <Foundation/NSData.h> <Foundation/NSValue.h> <CoreGraphics/CGGeometry.h> <CoreGraphics/CGColor.h>
  <CoreGraphics/CGImage.h> <CoreGraphics/CGPath.h> <CoreGraphics/CGGradient.h> <CoreGraphics/CGContext.h>)
set(VANTORA_PCH_QUARTZ
  <QuartzCore/CATransform3D.h> <QuartzCore/CALayer.h> <QuartzCore/CAAnimation.h>)
set(VANTORA_PCH_UIKIT
  <UIKit/UIGeometry.h> <UIKit/UIResponder.h> <UIKit/UIEvent.h> <UIKit/UIKeyCommand.h>
  <UIKit/UITraitCollection.h> <UIKit/UIColor.h> <UIKit/UIImage.h> <UIKit/UIAccessibility.h>
  <UIKit/NSLayoutAnchor.h> <UIKit/NSLayoutConstraint.h> <UIKit/UILayoutGuide.h> <UIKit/UIView.h>)
# What the apps and the tests that show screens include besides.
set(VANTORA_PCH_SCREENS
  <Foundation/NSError.h> <Foundation/NSURL.h> <Foundation/NSBundle.h> <Foundation/NSAttributedString.h>
  <UIKit/UIViewController.h> <UIKit/UIWindow.h> <UIKit/UIScreen.h> <UIKit/UILabel.h> <UIKit/UIImageView.h>
  <UIKit/UIScrollView.h> <UIKit/UIControl.h> <UIKit/UIButton.h>)
set(VANTORA_PCH_TESTS
  <gtest/gtest.h> <chrono> <condition_variable> <iostream> <set> <sstream> <thread> <variant>)

# vantora_precompile(<target> <set>...): <target> precompiles the standard library's set and the
# named ones (STD, FOUNDATION, GRAPHICS, QUARTZ, UIKIT, SCREENS, TESTS, or a header of its own).
function(vantora_precompile target)
  if(NOT VANTORA_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers ${VANTORA_PCH_STD})
  foreach(set ${ARGN})
    if(DEFINED VANTORA_PCH_${set})
      list(APPEND headers ${VANTORA_PCH_${set}})
    else()
      list(APPEND headers ${set})
    endif()
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  vantora_precompiled_flags(${target})
endfunction()

# vantora_reuse_precompiled(<target> <donor>): <target> takes <donor>'s precompiled headers. Both must
# compile with the same flags (the same kind of target, the same options); definitions may differ
# when the headers do not use them.
function(vantora_reuse_precompiled target donor)
  if(NOT VANTORA_PRECOMPILED_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
  vantora_precompiled_flags(${target})
endfunction()

# GCC falls back to parsing the headers when it cannot use the precompiled ones (flags that differ):
# that is a fault of the build, which -Winvalid-pch makes an error. ccache caches units that use
# precompiled headers when the headers' file comes in the preprocessor's output (-fpch-preprocess)
# and it may disregard the macros defined on the command line and __DATE__/__TIME__ there (the
# launcher's sloppiness, set in CMakeLists.txt).
# Optimised, the false warnings above are off in units built on precompiled headers.
function(vantora_precompiled_flags target)
  target_compile_options(${target} PRIVATE -Winvalid-pch
    $<$<NOT:$<CONFIG:Check>>:-Wno-stringop-overflow -Wno-array-bounds -Wno-stringop-overread>)
  if(CCACHE_PROGRAM)
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()
