#pragma once
// Everything a window unit of the program uses.
#include "Controls.h"
#include "Core.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Picture.h"
#include "Timer.h"
