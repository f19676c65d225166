#pragma once
// The pictures the program carries.
#include <span>

extern const std::span<const unsigned char> DevilPicture;     // prologue: 125 x 133 baseline JPEG
extern const std::span<const unsigned char> PortraitPicture;  // hub: 91 x 117 baseline JPEG
extern const std::span<const unsigned char> CreditsPicture;   // credits: 150 x 145 progressive JPEG
extern const std::span<const unsigned char> MainIcon;         // 32 x 32 PNG with alpha
