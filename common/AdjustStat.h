#pragma once
// Health, money and energy are the very numbers on the hub's stat labels.
#include "toolkit/Toolkit.h"

// Adds a signed amount to the number a stat label shows. No bound: the callers test first.
void AdjustStat(TLabel* Stat, int Amount);
