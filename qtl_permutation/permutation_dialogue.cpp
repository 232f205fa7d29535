// Range-checked console questions.
#include "permutation_dialogue.h"

#include <string>

#include "console.h"

int ask_integer_in_range(std::string_view prompt, int width, std::string_view what, int first, int last) {
    for (;;) {
        // Both bounds are inclusive, so when first equals last, as with a one-trait file, only
        // that one value ends the loop.
        const int answer = ask_integer(prompt, width);
        if (answer >= first && answer <= last) return answer;
        say(std::string(what) + " must be from " + std::to_string(first) + " to " + std::to_string(last));
    }
}
