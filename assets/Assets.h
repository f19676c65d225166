#pragma once
// The pictures the program carries, each at the size the design gives it and at the larger
// sizes dense screens show it at. As bytes, each is its design-size file.
#include "toolkit/Picture.h"

extern const TPictureBytes DevilPicture;     // prologue: 125 x 133 baseline JPEG; 2x, 3x
extern const TPictureBytes PortraitPicture;  // hub: 91 x 117 baseline JPEG; 2x, 3x
extern const TPictureBytes CreditsPicture;   // credits: 150 x 145 progressive JPEG; 2x, 3x
// 32 x 32 PNG with alpha; 16, 24, 48, 64, 128 and 256 px too
extern const TPictureBytes MainIcon;
