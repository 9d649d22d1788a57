#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "cli/tags/tag_fields.h"

namespace cli {

// A file's tag as the page's state gives it: the fields it has.
nlohmann::json TagJson(const TagFields& tag);

// What a tag of the page writes: the fields it has, every other one empty, so that nothing the
// module's record remembers from elsewhere comes along.
TagFields OnlyTheseFields(TagFields tag);

// A field the user left in the editor: a text, or a number where 0 means none. `edits` records it as
// the command line takes it, an emptied text as one to remove.
void TakeEditorField(const std::string& name, const std::string& value, TagFields& tag, TagFields& edits);

}  // namespace cli
