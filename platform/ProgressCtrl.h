// CProgressCtrl: a bar that shows how far something has got between the two ends of its range.
#pragma once

#include "Wnd.h"

class CProgressCtrl : public CWnd {
 public:
  void SetRange32(int lower, int upper);  // the position is kept within the new range
  void GetRange(int& lower, int& upper) const;
  int SetPos(int position);  // kept within the range; returns the position before
  int GetPos() const;
};
