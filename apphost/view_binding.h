#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "apphost/view.h"

namespace apphost {

// What the controls of a view show now, by parameter name, as a page follows
// it: {"template", "title", "parameters": {name: {"value", "enabled", "bound",
// and for lists "entries" and "selection"}}}. An alternative's value is the
// index of the child it shows. Reads the parameters, so call it as often as the
// state may have changed (the module changes it in reaction to user actions).
nlohmann::json ViewState(const View& view);

// One thing the user did on a page's control (view_html.h names the controls):
// "slider" moves to the entry at position `value`, "menu" picks the entry whose
// text is `value`, "checkbox" ticks ("1") or clears it, "button" presses,
// "text", "valuebox" and "number" type `value`.
struct UserAction {
    std::string control;
    std::string name;  // the parameter the control shows
    std::string value;
};

// Does it as the user does it in the view, through the parameter calls a host
// makes; false when the view refuses it (no such control shown or enabled, an
// entry not offered, a position that is not a number).
bool ApplyUserAction(View& view, const UserAction& action);

}  // namespace apphost
