/*
 * The caption is the only store: "10" with -3 becomes "7".
 */
#include "common/AdjustStat.h"

void AdjustStat(TLabel* Stat, int Amount) {
  Stat->Caption = IntToStr(StrToInt(Stat->Caption) + Amount);
}
