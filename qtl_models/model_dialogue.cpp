// The trait list of the model programs.
#include "model_dialogue.h"

#include "console.h"
#include "free_form.h"

void list_traits(const std::vector<std::string>& names) {
    for (std::size_t t = 0; t < names.size(); ++t) write_free(console_output(), static_cast<int>(t + 1), names[t]);
}
