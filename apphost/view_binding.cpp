/*
 * Carries a view's state out to a page as JSON and a page's user actions back into the view.
 * Outward, the whole element tree is flattened into one object keyed by parameter name; inward,
 * the action's control word selects the View method, which makes its own check of whether the
 * control is shown and enabled.
 */
#include "apphost/view_binding.h"

#include <charconv>

namespace apphost {
namespace {

void CollectStates(const ViewElement& element, nlohmann::json& parameters) {
    const auto& state = element.state;
    // Controls that share a name show one parameter; the first tells its state.
    if (state && !state->name.empty() && !parameters.contains(state->name)) {
        nlohmann::json& parameter = parameters[state->name];
        parameter["value"] = state->value;
        parameter["enabled"] = state->enabled;
        parameter["bound"] = state->bound;
        // Entries without a selection are still reported, with -1. Without either, both keys are
        // absent, which tells a page that this is no list.
        if (state->selection >= 0 || !state->entries.empty()) {
            parameter["entries"] = state->entries;
            parameter["selection"] = state->selection;
        }
    }
    // Goes into all children of an alternative, so a page also gets the state of controls it
    // currently hides.
    for (const ViewElement& child : element.children) CollectStates(child, parameters);
}

}  // namespace

nlohmann::json ViewState(const View& view) {
    // Starts as an object so that a view without named controls gives an empty object and not
    // null.
    nlohmann::json parameters = nlohmann::json::object();
    CollectStates(view.Tree(), parameters);
    return {{"template", view.TemplateName()}, {"title", view.Title()}, {"parameters", std::move(parameters)}};
}

bool ApplyUserAction(View& view, const UserAction& action) {
    const std::string& control = action.control;
    if (control == "slider") {
        int32_t position = 0;
        const char* end = action.value.data() + action.value.size();
        const auto parsed = std::from_chars(action.value.data(), end, position);
        // The whole text must be a number: "3" passes, while "3x" stops before the end and an
        // empty text is a parse error.
        return parsed.ec == std::errc() && parsed.ptr == end && view.MoveSlider(action.name, position);
    }
    if (control == "menu") return view.PickMenuEntry(action.name, action.value);
    if (control == "checkbox") return view.Tick(action.name, action.value == "1");
    if (control == "button") return view.Press(action.name);
    if (control == "text" || control == "valuebox" || control == "number") return view.Type(action.name, action.value);
    return false;
}

}  // namespace apphost
