// The entries of a list as a musician types their names: whatever the case, with or without the
// accents, in Turkish letters or plain ones, by the whole name or by a part of it. The letters are
// folded as the usul names of scores are (score/NameMatch.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a name finds in a list. The first of these that any entry meets decides: the entry's number
// from 0; its text as it stands; its folded text; one side of a "/" in it, or the part in
// parentheses or before them; a run of whole words of it; the start of its text. Folded, a word's
// final "nk" is its "ng", as "ahenk" and "aheng", "cenk" and "ceng" are one word in two spellings.
// One entry meeting the test is `entry`; more than one are `candidates`, and `entry` is -1. When none
// is met, `closest` is the entry whose name is nearest to the one typed (-1 for an empty list).
struct EntryMatch {
  int entry = -1;
  std::vector<int> candidates;
  int closest = -1;
};
EntryMatch MatchEntry(const std::vector<std::string>& entries, std::string_view name);
