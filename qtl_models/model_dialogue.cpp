// Range-checked console questions and the trait list.
#include "model_dialogue.h"

#include "console.h"
#include "free_form.h"

void list_traits(const std::vector<std::string>& names) {
    for (std::size_t t = 0; t < names.size(); ++t) write_free(console_output(), static_cast<int>(t + 1), names[t]);
}

int ask_integer_in_range(std::string_view prompt, int width, std::string_view what, int first, int last) {
    for (;;) {
        const int answer = ask_integer(prompt, width);
        if (answer >= first && answer <= last) return answer;
        say(std::string(what) + " must be from " + std::to_string(first) + " to " + std::to_string(last));
    }
}
