// Labels along one axis moved apart so that none overlaps the next.
#pragma once
#include <span>
#include <vector>

// wanted: the coordinate each label would take (any order); gap: the room one label needs;
// lo..hi: the room available. Returns the coordinates, in the order of `wanted`, at least `gap`
// apart, kept in the order of the wanted coordinates and as close to them as the room allows.
// When the room is too small for all labels they stand `gap` apart from lo on.
std::vector<double> spread_labels(std::span<const double> wanted, double gap, double lo, double hi);
