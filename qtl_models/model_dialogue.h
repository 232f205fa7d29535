// The trait list of the model programs.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Lists the traits on the console, one free-form record each: number and name.
void list_traits(const std::vector<std::string>& names);
