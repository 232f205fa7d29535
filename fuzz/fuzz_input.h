// Fuzzing support: an input file held in memory, and stops turned into exceptions so that
// one bad input ends one run of the target instead of the whole fuzzer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "stop.h"
#include "text_files.h"

inline in_file fuzz_input(const std::uint8_t* data, std::size_t size) {
    in_file in;
    in.unit = 3;
    in.path = "/fuzz/input";
    in.data.assign(reinterpret_cast<const char*>(data), size);
    return in;
}
