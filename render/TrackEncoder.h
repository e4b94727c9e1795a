// What the track event encoder shares with the other writers of the event buffers.
#pragma once

// Bytes that WriteDelta takes for `value` (a value below 0 is written as 0): 1 below 128, 2 below 16384.
int DeltaSize(int value);
