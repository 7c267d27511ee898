// Which desktop platform this build speaks to.
#pragma once

// Sources that include this header neither directly nor through another are compiled once for
// all the platform variants of a test build (cmake/platform-neutral.cmake), with this defined.
#if defined(VANTREL_PLATFORM_NEUTRAL)
#error "compiled once for every platform variant, yet it includes platform.h: run cmake again"
#endif

namespace vantrel::sys {

/// The three platform families the tool knows; `other` covers Linux and the BSDs.
enum class Platform { macos, windows, other };

#if defined(VANTREL_SIM_PLATFORM)
/// Test builds force the platform so macOS and Windows branches run on this machine.
inline constexpr Platform kPlatform = Platform::VANTREL_SIM_PLATFORM;
inline constexpr bool kSimulated = true;
#elif defined(__APPLE__)
inline constexpr Platform kPlatform = Platform::macos;
inline constexpr bool kSimulated = false;
#elif defined(_WIN32)
inline constexpr Platform kPlatform = Platform::windows;
inline constexpr bool kSimulated = false;
#else
inline constexpr Platform kPlatform = Platform::other;
inline constexpr bool kSimulated = false;
#endif

}  // namespace vantrel::sys
