// Plain words for the device protocol's terse texts.
#pragma once

#include <string_view>

namespace quorvane {

// What a terse text of the device's protocol means for the person at the controls: what
// happened and what to do, in one sentence or two, for the line after the text itself. Null for
// a text that says enough on its own. The catalogue's context for translation is "PlainWords".
const char* PlainWords(std::string_view text);

}  // namespace quorvane
