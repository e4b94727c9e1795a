// The score view in use: set and read on the window's thread only.
#include "ScoreView.h"

namespace {
ScoreView* s_scoreView = nullptr;
}  // namespace

ScoreView* CurrentScoreView() { return s_scoreView; }
void SetCurrentScoreView(ScoreView* view) { s_scoreView = view; }
