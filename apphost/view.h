#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apphost/host_object.h"
#include "base/ref_ptr.h"
#include "host/parameter.h"

namespace pugi {
class xml_node;
}

namespace apphost {

// The substitute host's own identifier: a view it built answers it.
inline constexpr InterfaceId kHostViewId = MakeInterfaceId(0x2F6B8D14, 0xC3A04E59, 0x8B1D6E27, 0xA4C9F305);

// What the user sees of one control that is shown now. Texts are UTF-8.
struct ControlState {
    std::string element;  // the template's element name ("slider", "text-entry", ...)
    std::string name;     // the parameter it shows; empty for captions
    std::string title;
    bool bound = false;  // the controller gave a parameter for the name
    bool enabled = true;
    std::string value;                                 // the parameter's value text
    std::vector<std::string> entries;                  // list parameters
    int32_t selection = -1;                            // list parameters: the selected entry, -1 for none
    std::optional<std::pair<int32_t, int32_t>> range;  // integer parameters: the lowest and highest value
};

// One element of the template as the view holds it, shown or not, for hosts
// that lay the whole view out at once and then follow its state (a page).
struct ViewElement {
    std::string element;
    std::vector<std::pair<std::string, std::string>> attributes;  // as the template gives them, in its order
    std::optional<ControlState> state;                            // what a control shows now; none for layout elements
    std::vector<ViewElement> children;

    // The attribute's value, empty when the template does not give it.
    const std::string& Attribute(const std::string& name) const;
};

// A view built from a UI template: a tree of controls, each named control bound
// through the controller's FindParameter. It reads its parameters whenever it
// is looked at, so it always shows their current state, and it takes the
// user's actions, which go to the parameters as a user's changes do.
class View final : public HostObject<IUnknownBase> {
public:
    // Null with a reason in `error` when the template holds nothing to show.
    static RefPtr<View> Build(const pugi::xml_node& templateNode, IParameterController* controller, std::string& error);
    // The host's view behind `object` (borrowed), or null when it is none.
    static View* From(IUnknownBase* object);

    ~View() override;

    const std::string& TemplateName() const { return templateName_; }
    const std::string& Title() const { return title_; }

    // The view as text, one control a line, in template order.
    std::string Render() const;
    std::vector<ControlState> ShownControls() const;
    // The first shown control of that element and name (captions: name empty, matched by title).
    std::optional<ControlState> Find(const std::string& element, const std::string& name) const;
    bool ShowsText(const std::string& text) const;
    // Every element of the template with the current state of its controls,
    // the children of an alternative all included.
    ViewElement Tree() const;

    // User actions. Each is refused (false) when no such control is shown and
    // enabled, or the choice is not offered.
    bool MoveSlider(const std::string& name, int32_t position);
    bool PickMenuEntry(const std::string& name, const std::string& entryText);
    bool Tick(const std::string& name, bool ticked);
    bool Press(const std::string& name);
    bool Type(const std::string& name, const std::string& text);

    // Lets go of the controller and the parameters, as a closed dialog does.
    void Close();

private:
    struct Control;

    View();

    // The parameter of the first shown, enabled control of one of `elements` with that name; held, since a change
    // may rebuild what the view shows.
    RefPtr<IParameter> ShownParameter(std::initializer_list<const char*> elements, const std::string& name) const;

    std::string templateName_;
    std::string title_;
    RefPtr<IParameterController> controller_;
    std::unique_ptr<Control> root_;  // the template element itself
};

}  // namespace apphost
