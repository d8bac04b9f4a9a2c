// The program's own texts in a job's log, as forms that a window shows in the operator's
// language: what varies stands as %1, %2, ... The device protocol's texts and the list checks'
// are not among them; they are shown as they are. The catalogue's context for translation is
// "JobTexts".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

struct OwnText {
  const char* form;                 // as catalogued, in English
  std::vector<std::string> values;  // the text of %1, %2, ... in that order
};

// The form `text` was told in and what stands in its places; none for a text that is not one of
// the program's own.
std::optional<OwnText> RecogniseOwnText(std::string_view text);

}  // namespace quorvane
