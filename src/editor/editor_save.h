// Saving the edited track: the changed files into the track's home copy,
// all or nothing (track/track_files.h), and the check that keeps a saved
// track loadable (track/track_check.h is the one rule).
#pragma once

#include <string>

// "" when the track as it stands would load and race as it is; otherwise
// what the loader would have to correct.
std::string check_track();

// Writes every changed file of the loaded track into its home copy as one
// save: either all of them land or none does, so a failed save keeps the
// last good track. Refuses a track that check_track() rejects. Updates the
// track hash.
bool save_edited_track();
