// Marker names as the marker files hold them: cut to the file's length, kept unique, and
// quoted where a blank, comma, slash or quote would end them early.
#pragma once
#include <string>
#include <vector>

#include "imported_markers.h"

// The names of the markers `which` (indices into m.names) cut to `length` characters. Stops,
// naming both markers and their lines, when two of them are equal after the cut;
// file_suffix (".SNPloc") is named in the message.
std::vector<std::string> written_marker_names(const imported_markers& m, const std::vector<int>& which, int length,
                                              const std::string& input_name, const char* file_suffix);

// A name as one free-form text item: unchanged, or in double quotes (a quote doubled) when it
// holds a character that would end or split the item.
std::string free_form_name(const std::string& name);
