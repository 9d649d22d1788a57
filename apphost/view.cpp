/*
 * Turns a template's XML into a tree of controls bound to parameters, then shows and operates that
 * tree as text and data. Load copies the XML and looks up each parameter once; the reading methods
 * go through State, which asks the parameter anew, so no value is cached. What counts as shown is
 * decided in VisitShown, which the text output, the control list and the user actions share, while
 * Tree walks every element. An action first finds a shown, enabled control's parameter and then
 * sets it. After Close no controls are left, so lookups find nothing and actions are refused.
 */
#include "apphost/view.h"

#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <new>

#include "apphost/host_parameter.h"
#include "base/platform/platform.h"

namespace apphost {
namespace {

constexpr size_t kListedMenuEntryCount = 24;  // longer menus render as their size

enum class ControlType { kContainer, kAlternative, kLabel, kSlider, kValueBox, kMenu, kCheckBox, kButton, kTextEntry };

// Maps an element name to its behaviour; some types have two spellings. A name not in the table
// counts as a container, so the template element itself and layout elements still pass their
// children on.
ControlType TypeOf(const std::string& element) {
    static const struct {
        const char* element;
        ControlType type;
    } kTypes[] = {
        {"alternative", ControlType::kAlternative}, {"label", ControlType::kLabel},
        {"slider", ControlType::kSlider},           {"valuebox", ControlType::kValueBox},
        {"value-box", ControlType::kValueBox},      {"optmenu", ControlType::kMenu},
        {"option-tree", ControlType::kMenu},        {"checkbox", ControlType::kCheckBox},
        {"button", ControlType::kButton},           {"text-entry", ControlType::kTextEntry},
    };
    for (const auto& known : kTypes)
        if (element == known.element) return known.type;
    return ControlType::kContainer;
}

// Text that cannot be converted shows as a question mark instead of failing the whole reading.
std::string ToUtf8(const std::u16string& text) {
    std::string out;
    if (!platform::WideToMultiByte(platform::kCodePageUtf8, text.data(), text.size(), out)) return "?";
    return out;
}

// Text that cannot be converted comes back empty, so callers go on with an empty string.
std::u16string ToUtf16(const std::string& text) {
    std::u16string out;
    if (!platform::MultiByteToWide(platform::kCodePageUtf8, text.data(), text.size(), out)) return {};
    return out;
}

}  // namespace

// One element with its own reference to its parameter. Children are held by value, so the root
// owns the whole tree; pointers to children, as VisitShown and ShownParameter use them, rely on
// the vectors no longer growing once Load is done.
struct View::Control {
    ControlType type = ControlType::kContainer;
    std::string element;
    std::string name;
    std::string title;
    std::string placeholder;
    std::vector<std::pair<std::string, std::string>> attributes;
    RefPtr<IParameter> parameter;
    std::vector<Control> children;

    ControlState State() const {
        ControlState state;
        state.element = element;
        // A label is a caption, not a parameter, so its name is left out and Find matches it by
        // title.
        state.name = type == ControlType::kLabel ? std::string() : name;
        state.title = title;
        state.bound = static_cast<bool>(parameter);
        // An unbound control keeps the defaults: enabled, an empty value, no entries and selection
        // -1. The `bound` flag is what tells it apart.
        if (!parameter) return state;
        // Enabled state and range come from HostParameter; for a parameter that is not one, the
        // control counts as enabled and has no range.
        if (HostParameter* host = HostParameter::From(parameter.get())) {
            state.enabled = host->Enabled();
            if (host->Kind() == ParameterKind::kInteger) state.range.emplace(host->Minimum(), host->Maximum());
        }
        char16_t text[IParameter::kValueTextCapacity] = {};
        if (parameter->GetValueText(text) == kResultOk) state.value = ToUtf8(text);
        if (auto entries = RefPtr<IParameterEntries>::Query(parameter.get(), kIParameterEntriesId)) {
            const int32_t count = entries->GetEntryCount();
            for (int32_t i = 0; i < count; ++i) {
                // A missing entry still takes a place as an empty string, because the selection is
                // an index into this list and skipping one would shift those after it.
                const char16_t* entry = entries->GetEntry(i);
                state.entries.push_back(entry ? ToUtf8(entry) : std::string());
            }
            // The parameter's integer value is the entry index: value 2 with entries A, B, C
            // selects C.
            state.selection = parameter->GetIntValue();
        }
        return state;
    }

    // Takes the element, its parameter and, below it, its children's.
    void Load(const pugi::xml_node& node, IParameterController* controller) {
        element = node.name();
        type = TypeOf(element);
        name = node.attribute("name").value();
        title = node.attribute("title").value();
        placeholder = node.attribute("placeholder").value();
        for (const pugi::xml_attribute& attribute : node.attributes())
            attributes.emplace_back(attribute.name(), attribute.value());
        // Containers and labels are not bound even if they carry a name. An alternative is, since
        // its parameter chooses the child to show.
        const bool binds = type != ControlType::kContainer && type != ControlType::kLabel;
        if (binds && !name.empty() && controller) {
            IParameter* found = nullptr;
            if (controller->FindParameter(name.c_str(), &found) == kResultOk && found)
                parameter = RefPtr<IParameter>::Retain(found);
        }
        for (const pugi::xml_node& child : node.children()) {
            // pugixml also lists text and comments as children. They must be left out because
            // ShownAlternative picks a child by its position among the elements.
            if (child.type() != pugi::node_element) continue;
            // Added first and loaded in place; the recursion grows the new child's own vector, not
            // this one, so back() stays valid throughout.
            children.emplace_back();
            children.back().Load(child, controller);
        }
    }

    // The child that an alternative shows: the one its parameter's value selects.
    const Control* ShownAlternative() const {
        // Without a parameter the first child is shown. An index outside the children shows
        // nothing: with three children, value 2 gives the last one and value 3 gives null.
        const int32_t index = parameter ? parameter->GetIntValue() : 0;
        if (index < 0 || static_cast<size_t>(index) >= children.size()) return nullptr;
        return &children[index];
    }

    ViewElement Tree() const {
        ViewElement out;
        out.element = element;
        out.attributes = attributes;
        // Containers get no state, which is how users of the tree tell layout elements from
        // controls. Labels and alternatives do get one.
        if (type != ControlType::kContainer) out.state = State();
        out.children.reserve(children.size());
        for (const Control& child : children) out.children.push_back(child.Tree());
        return out;
    }

    // Calls the visitor for the shown controls in template order. An alternative is not visited
    // itself and adds no depth, so its chosen child takes its place; a control's own children are
    // not visited. With the root at depth 0, a slider inside a row of the template is visited at
    // depth 2.
    template <class Visitor>
    void VisitShown(Visitor&& visit, int depth) const {
        if (type == ControlType::kAlternative) {
            if (const Control* shown = ShownAlternative()) shown->VisitShown(visit, depth);
            return;
        }
        if (type != ControlType::kContainer) {
            visit(*this, depth);
            return;
        }
        for (const Control& child : children) child.VisitShown(visit, depth + 1);
    }
};

// Returns a reference: an absent attribute gives a static empty string, while a found one lives
// only as long as this element and its attribute list.
const std::string& ViewElement::Attribute(const std::string& name) const {
    static const std::string kAbsent;
    for (const auto& [key, value] : attributes)
        if (key == name) return value;
    return kAbsent;
}

View::View() : HostObject(kHostViewId) {}

// Defined where Control is complete, as the unique_ptr to it requires.
View::~View() = default;

// Writes `error` only on failure. Parameters are looked up while loading, so one that the
// controller begins to offer later is not picked up by this view.
RefPtr<View> View::Build(const pugi::xml_node& templateNode, IParameterController* controller, std::string& error) {
    try {
        RefPtr<View> view = RefPtr<View>::Adopt(new View());
        view->templateName_ = templateNode.attribute("name").value();
        view->title_ = templateNode.attribute("title").value();
        view->controller_ = RefPtr<IParameterController>::Retain(controller);
        view->root_ = std::make_unique<Control>();
        view->root_->Load(templateNode, controller);
        // Returning here drops the half-built view together with its references to the controller.
        if (view->root_->children.empty()) {
            error = "template \"" + view->templateName_ + "\" has no controls";
            return {};
        }
        return view;
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return {};
    }
}

View* View::From(IUnknownBase* object) {
    if (!object) return nullptr;
    void* answer = nullptr;
    if (object->QueryInterface(kHostViewId, &answer) != kResultOk || !answer) return nullptr;
    // The answer is cast back through IUnknownBase before the downcast to View, since a void
    // pointer carries no type to adjust from.
    auto* view = static_cast<View*>(static_cast<IUnknownBase*>(answer));
    view->Release();  // the caller holds the view already
    return view;
}

std::vector<ControlState> View::ShownControls() const {
    std::vector<ControlState> states;
    if (root_) root_->VisitShown([&](const Control& control, int) { states.push_back(control.State()); }, 0);
    return states;
}

std::optional<ControlState> View::Find(const std::string& element, const std::string& name) const {
    for (ControlState& state : ShownControls()) {
        if (state.element != element) continue;
        // An empty name covers captions and unnamed controls, which are matched by title. The
        // state can be moved out because the list is a temporary that ends with the loop.
        if (state.name == name || (state.name.empty() && state.title == name)) return std::move(state);
    }
    return std::nullopt;
}

// Searches the rendered text, so the view's title and the decoration around values match too.
// Entries of a menu longer than kListedMenuEntryCount are not found, except a selected one shown
// as the value.
bool View::ShowsText(const std::string& text) const { return Render().find(text) != std::string::npos; }

ViewElement View::Tree() const { return root_ ? root_->Tree() : ViewElement{}; }

std::string View::Render() const {
    std::string out;
    if (!title_.empty()) out += "== " + title_ + " ==\n";
    if (!root_) return out;
    // Lines are collected with their depth first, because the indentation depends on the smallest
    // depth, known only after the last control.
    std::vector<std::pair<int, std::string>> lines;
    root_->VisitShown(
        [&](const Control& control, int depth) {
            const ControlState state = control.State();
            std::string line;
            const std::string caption = state.title.empty() ? std::string() : state.title + ": ";
            switch (control.type) {
                case ControlType::kLabel: line += state.title; break;
                case ControlType::kSlider:
                    line += "slider " + state.name + ": " + state.value;
                    // Selections count from 0 but the text counts from 1: selection 2 of 5 entries
                    // reads "(position 3 of 5)".
                    if (!state.entries.empty())
                        line += " (position " + std::to_string(state.selection + 1) + " of " +
                                std::to_string(state.entries.size()) + ")";
                    break;
                case ControlType::kValueBox: line += caption + "[" + state.value + "]"; break;
                case ControlType::kMenu: {
                    line += caption + (state.selection >= 0 ? state.value : std::string("(none)")) + " v {";
                    // A menu of 24 entries is listed in full; one of 25 shows just "25 entries"
                    // between the braces.
                    if (state.entries.size() > kListedMenuEntryCount) {
                        line += std::to_string(state.entries.size()) + " entries";
                    } else {
                        for (size_t i = 0; i < state.entries.size(); ++i) line += (i ? " | " : "") + state.entries[i];
                    }
                    line += "}";
                    break;
                }
                // The tick follows the parameter's value text, so a parameter that words its state
                // in any way other than "1" shows as clear.
                case ControlType::kCheckBox: line += (state.value == "1" ? "[x] " : "[ ] ") + state.title; break;
                case ControlType::kButton: line += "<" + state.title + ">"; break;
                case ControlType::kTextEntry:
                    line += caption + "[" + (state.value.empty() ? "(" + control.placeholder + ")" : state.value) + "]";
                    break;
                // VisitShown does not hand these two to the visitor; the cases complete the
                // switch.
                case ControlType::kContainer:
                case ControlType::kAlternative: break;
            }
            // Labels are left out because they have no parameter by design.
            if (control.type != ControlType::kLabel && !state.bound) line += " (unavailable)";
            if (!state.enabled) line += " (disabled)";
            lines.emplace_back(depth, std::move(line));
        },
        0);
    // Nesting shows as indentation, counted from the outermost control shown.
    int outermost = INT32_MAX;
    // Controls at depths 2 and 3 are indented by 0 and 2 spaces. With no lines the next loop does
    // not run, so the starting maximum is not used.
    for (const auto& [depth, line] : lines) outermost = std::min(outermost, depth);
    for (const auto& [depth, line] : lines)
        out += std::string(static_cast<size_t>(depth - outermost) * 2, ' ') + line + "\n";
    return out;
}

RefPtr<IParameter> View::ShownParameter(std::initializer_list<const char*> elements, const std::string& name) const {
    const Control* found = nullptr;
    if (root_) {
        root_->VisitShown(
            [&](const Control& control, int) {
                // Once set, `found` stays, so the first match in template order wins. Controls
                // without a parameter are passed over, which lets a later bound one of the same
                // name match.
                if (found || control.name != name || !control.parameter) return;
                for (const char* element : elements)
                    if (control.element == element) found = &control;
            },
            0);
    }
    if (!found) return {};
    // Only the first match is checked: when it is disabled the action is refused, even if another
    // control with that name follows.
    if (HostParameter* host = HostParameter::From(found->parameter.get()); host && !host->Enabled()) return {};
    return found->parameter;
}

bool View::MoveSlider(const std::string& name, int32_t position) {
    RefPtr<IParameter> parameter = ShownParameter({"slider"}, name);
    if (!parameter) return false;
    // The bounds are checked here for list parameters; for others SetIntValue decides whether the
    // position is accepted.
    if (auto entries = RefPtr<IParameterEntries>::Query(parameter.get(), kIParameterEntriesId)) {
        if (position < 0 || position >= entries->GetEntryCount()) return false;
    }
    return parameter->SetIntValue(position) == kResultOk;
}

bool View::PickMenuEntry(const std::string& name, const std::string& entryText) {
    RefPtr<IParameter> parameter = ShownParameter({"optmenu", "option-tree"}, name);
    if (!parameter) return false;
    auto entries = RefPtr<IParameterEntries>::Query(parameter.get(), kIParameterEntriesId);
    if (!entries) return false;
    const std::u16string wanted = ToUtf16(entryText);
    const int32_t count = entries->GetEntryCount();
    for (int32_t i = 0; i < count; ++i) {
        const char16_t* entry = entries->GetEntry(i);
        // The comparison is exact, in UTF-16, and the first of several equal entries is taken.
        if (entry && wanted == entry) return parameter->SetIntValue(i) == kResultOk;
    }
    return false;
}

bool View::Tick(const std::string& name, bool ticked) {
    RefPtr<IParameter> parameter = ShownParameter({"checkbox"}, name);
    return parameter && parameter->SetIntValue(ticked ? 1 : 0) == kResultOk;
}

bool View::Press(const std::string& name) {
    RefPtr<IParameter> parameter = ShownParameter({"button"}, name);
    if (!parameter) return false;
    // A button gives its parameter 1 while pressed and 0 when let go, so every press is a change.
    const bool pressed = parameter->SetIntValue(1) == kResultOk;
    // Let go even when the press was refused; the result reports the press alone.
    parameter->SetIntValue(0);
    return pressed;
}

// The text goes to the parameter as typed, and SetValueText decides whether it is a valid value.
bool View::Type(const std::string& name, const std::string& text) {
    RefPtr<IParameter> parameter = ShownParameter({"text-entry", "valuebox", "value-box"}, name);
    return parameter && parameter->SetValueText(ToUtf16(text).c_str()) == kResultOk;
}

// Drops the control tree, and with it the parameter references, before the controller. The title
// and template name remain, so Render still gives the title line.
void View::Close() {
    root_.reset();
    controller_.Reset();
}

}  // namespace apphost
