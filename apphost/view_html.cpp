/*
 * Turns a snapshot of a view's element tree into one HTML string. RenderViewHtml takes the tree
 * once and hands its top-level children to a Writer, whose Element picks a markup kind for each
 * element and recurses through Box and Alternative, appending to a single buffer in document
 * order. Small parsers ahead of the Writer read template attributes and yield an empty result for
 * what they can't read, so a malformed size or colour is left out and the element still appears.
 * Free text passes through EscapeHtml, while class names and style values are reduced to a narrow
 * character set instead.
 */
#include "apphost/view_html.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

namespace apphost {
namespace {

// The HTML shape an element gets; several element names can share one, and a value box can become
// either of two.
enum class Markup { kBox, kAlternative, kFont, kLabel, kSlider, kValueBox, kNumber, kMenu, kCheckBox, kButton, kText };

// Keeps empty parts and returns at least one, so callers may use front() and back() unchecked: ""
// gives one empty part, and "a||b" gives "a", "", "b".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        // With no separator left, find returns npos and min cuts it to the text's size; start then
        // passes the size and ends the loop.
        const size_t end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Matches a whole token between bars, case-sensitively and without trimming, so "no-updown" is not
// found in "no-updown2".
bool HasStyle(const ViewElement& element, const std::string& token) {
    for (const std::string& style : Split(element.Attribute("style"), '|'))
        if (style == token) return true;
    return false;
}

// Depends on the element's name and, for value boxes, also on its current state and style, so the
// same template element may map differently once it has a range.
Markup MarkupOf(const ViewElement& element) {
    const std::string& name = element.element;
    if (name == "alternative") return Markup::kAlternative;
    if (name == "font") return Markup::kFont;
    if (name == "label") return Markup::kLabel;
    if (name == "slider") return Markup::kSlider;
    if (name == "optmenu" || name == "option-tree") return Markup::kMenu;
    if (name == "checkbox") return Markup::kCheckBox;
    if (name == "button") return Markup::kButton;
    if (name == "text-entry") return Markup::kText;
    if (name == "valuebox" || name == "value-box") {
        // An integer parameter gets a number field, unless the template asks for no up/down buttons.
        const bool integer = element.state && element.state->range;
        // kNumber is returned only when state and range both exist; Field dereferences them on
        // that promise.
        return integer && !HasStyle(element, "no-updown") ? Markup::kNumber : Markup::kValueBox;
    }
    // An unknown name falls back to a box, so its children are still written.
    return Markup::kBox;
}

// Letters, digits and '-' only: what may stand in a class name or a CSS variable's name.
std::string Token(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += std::isalnum(u) ? char(std::tolower(u)) : '-';
    }
    return out;
}

// Strips spaces only, not tabs or line breaks.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A plain count (of pixels, of units), or none.
std::optional<long> Count(const std::string& text) {
    const std::string trimmed = Trimmed(text);
    // strtol would read an empty text as 0 with nothing left over, turning a missing attribute
    // into a length of 0px.
    if (trimmed.empty()) return std::nullopt;
    char* end = nullptr;
    const long count = std::strtol(trimmed.c_str(), &end, 10);
    // Leftover characters reject texts such as "12px" or "1.5". The upper bound also catches
    // numbers too large for long, which strtol clamps to its maximum.
    if (*end != '\0' || count < 0 || count >= 100000) return std::nullopt;
    return count;
}

// A template length: a number of pixels, or a named scheme measure ("scheme.datafieldheight").
std::string CssLength(const std::string& text) {
    if (const auto pixels = Count(text)) return std::to_string(*pixels) + "px";
    const std::string trimmed = Trimmed(text);
    // Token turns the dot into a dash: "scheme.datafieldheight" becomes
    // var(--scheme-datafieldheight), a variable the page's style sheet has to define. Other texts
    // give an empty string, which callers take as no length.
    if (trimmed.rfind("scheme.", 0) == 0) return "var(--" + Token(trimmed) + ")";
    return {};
}

// Accepts a purely alphabetic name of up to 20 characters, or '#' with hex digits. The colour is
// put into a style attribute unescaped, so quotes, semicolons and parentheses must not get through
// here.
bool IsColor(const std::string& text) {
    if (text.empty() || text.size() > 20) return false;
    if (text[0] == '#') {
        for (size_t i = 1; i < text.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
        // The size includes the '#': "#fff" has 4 characters and "#a0b1c2" has 7; other lengths
        // are refused.
        return text.size() == 4 || text.size() == 7;
    }
    for (char c : text)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}

// Collects the markup of one fragment. The methods append in document order, so each opening tag
// must be written before the children and closed after them.
class Writer {
public:
    // Moves the buffer out, so call it once, after the last Element.
    std::string Finish() { return std::move(out_); }

    void Element(const ViewElement& element) {
        const Markup markup = MarkupOf(element);
        switch (markup) {
            case Markup::kBox: Box(element, "div", ""); return;
            case Markup::kAlternative: Alternative(element); return;
            case Markup::kFont: {
                const std::string& color = element.Attribute("color");
                // A colour that IsColor refuses is dropped, and the span keeps its children. The
                // declaration ends in ';' because Style appends further ones directly behind it.
                Box(element, "span", IsColor(color) ? "color:" + color + ";" : "");
                return;
            }
            case Markup::kLabel:
                out_ += "<span" + Classes(element, "label") + Style(element, "") + ">" +
                        EscapeHtml(element.Attribute("title")) + "</span>";
                return;
            case Markup::kButton:
                out_ += "<button type=\"button\"" + Classes(element, "button") + Style(element, "") +
                        Binding(element, "button") + ">" + EscapeHtml(element.Attribute("title")) + "</button>";
                return;
            case Markup::kCheckBox:
                // The input sits inside its label, so a click on the title toggles it too. Just
                // the exact value text "1" counts as ticked.
                out_ += "<label" + Classes(element, "checkbox") + Style(element, "") + "><input type=\"checkbox\"" +
                        Binding(element, "checkbox") + (Value(element) == "1" ? " checked" : "") + "> " +
                        EscapeHtml(element.Attribute("title")) + "</label>";
                return;
            // The remaining kinds are inputs that share the caption layout.
            default: Field(element, markup); return;
        }
    }

private:
    // A control with its caption before it, when the template gives one.
    void Field(const ViewElement& element, Markup markup) {
        const std::string& title = element.Attribute("title");
        out_ += "<label" + Classes(element, "field") + Style(element, "") + ">";
        if (!title.empty()) out_ += "<span class=\"caption\">" + EscapeHtml(title) + "</span>";
        // Escaped once here; the cases below insert it as it is, since a second pass would show
        // "&amp;" to the user.
        const std::string value = EscapeHtml(Value(element));
        switch (markup) {
            case Markup::kSlider: {
                const auto& state = element.state;
                // A slider moves over list entries by index, not over the parameter's value: 5
                // entries give max 4. Testing count first keeps count - 1 from wrapping around at
                // zero, and a selection of -1 is drawn at position 0.
                const size_t count = state ? state->entries.size() : 0;
                out_ += "<input type=\"range\" min=\"0\" step=\"1\" max=\"" +
                        std::to_string(count > 0 ? count - 1 : 0) + "\" value=\"" +
                        std::to_string(state && state->selection > 0 ? state->selection : 0) + "\"" +
                        Binding(element, "slider") + ">";
                break;
            }
            case Markup::kValueBox:
                out_ += "<input type=\"text\" inputmode=\"numeric\" value=\"" + value + "\"" +
                        Binding(element, "valuebox") + ">";
                break;
            case Markup::kNumber: {
                // No check is needed, because MarkupOf chooses kNumber only when the state has a
                // range.
                const auto& range = element.state->range;
                out_ += "<input type=\"number\" step=\"1\" min=\"" + std::to_string(range->first) + "\" max=\"" +
                        std::to_string(range->second) + "\" value=\"" + value + "\"" + Binding(element, "number") + ">";
                break;
            }
            case Markup::kText:
                out_ += "<input type=\"text\" value=\"" + value + "\" placeholder=\"" +
                        EscapeHtml(element.Attribute("placeholder")) + "\"" + Binding(element, "text") + ">";
                break;
            case Markup::kMenu: {
                const std::string width = CssLength(element.Attribute("displaywidth"));
                out_ += "<select" + std::string(width.empty() ? "" : " style=\"min-width:" + width + "\"") +
                        Binding(element, "menu") + ">";
                if (element.state) {
                    for (size_t i = 0; i < element.state->entries.size(); ++i) {
                        // Options carry no value attribute, so the entry's text identifies the
                        // choice, which is what the "menu" user action expects. The selection is
                        // compared by index, so duplicate texts mark one option; with -1 none is
                        // marked.
                        out_ += std::string("<option") + (int32_t(i) == element.state->selection ? " selected" : "") +
                                ">" + EscapeHtml(element.state->entries[i]) + "</option>";
                    }
                }
                out_ += "</select>";
                break;
            }
            default: break;
        }
        out_ += "</label>";
    }

    void Box(const ViewElement& element, const char* tag, const std::string& extraStyle) {
        out_ += std::string("<") + tag + Classes(element, "box") + Style(element, extraStyle) + ">";
        for (const ViewElement& child : element.children) Element(child);
        out_ += std::string("</") + tag + ">";
    }

    // Every child, each in its own box; only the one the parameter selects is shown.
    void Alternative(const ViewElement& element) {
        // atoi gives 0 for an empty or non-numeric value, so the first child is shown then. Value
        // "1" with three children hides choices 0 and 2; an index past the last child hides them
        // all.
        const int shown = element.state ? std::atoi(element.state->value.c_str()) : 0;
        out_ += "<div" + Classes(element, "alternative") + Style(element, "") + Binding(element, "alternative") + ">";
        for (size_t i = 0; i < element.children.size(); ++i) {
            out_ += "<div class=\"choice\" data-choice=\"" + std::to_string(i) + "\"" +
                    (int(i) == shown ? "" : " hidden") + ">";
            Element(element.children[i]);
            out_ += "</div>";
        }
        out_ += "</div>";
    }

    static std::string Value(const ViewElement& element) { return element.state ? element.state->value : ""; }

    // The element's name, its template styles and where it attaches, as classes.
    static std::string Classes(const ViewElement& element, const char* kind) {
        // Token replaces spaces and quotes, so each source text stays a single class and needs no
        // escaping. A slider with style "a|b" and attach "left" gets "field el-slider style-a
        // style-b attach-left".
        std::string classes = std::string(kind) + " el-" + Token(element.element);
        for (const std::string& style : Split(element.Attribute("style"), '|'))
            if (!style.empty()) classes += " style-" + Token(style);
        const std::string& attach = element.Attribute("attach");
        if (!attach.empty()) classes += " attach-" + Token(attach);
        return " class=\"" + classes + "\"";
    }

    // The template's sizes, margins, justification and measures as inline style.
    static std::string Style(const ViewElement& element, std::string style) {
        const std::vector<std::string> size = Split(element.Attribute("size"), ',');
        // Only the third and fourth parts, width and height, are used: "0,0,120,20" gives
        // width:120px;min-height:20px. The height is a minimum so that taller content isn't cut to
        // it.
        if (size.size() == 4) {
            const std::string width = CssLength(size[2]), height = CssLength(size[3]);
            // A menu grows to its entries, whatever the font the page has.
            const bool grows = HasStyle(element, "autowidth") || MarkupOf(element) == Markup::kMenu;
            if (!width.empty()) style += (grows ? "min-width:" : "width:") + width + ";";
            if (!height.empty()) style += "min-height:" + height + ";";
        }
        const std::string margin = CssLength(element.Attribute("margin"));
        if (!margin.empty()) style += "margin:" + margin + ";";
        const std::string& just = element.Attribute("just");
        if (just == "left" || just == "right" || just == "center") style += "text-align:" + just + ";";
        // A locale's measures: a unit in pixels, the width of value fields in units, their justification.
        if (const auto unit = Count(Split(element.Attribute("unit-size"), ',').front()))
            style += "--unit:" + std::to_string(*unit) + "px;";
        // A single number serves as both ends, since front and back are then the same part. With
        // "3,8" the bounds are 3 and 8 times --unit, which may be set on this element or inherited
        // from an ancestor.
        const std::vector<std::string> range = Split(element.Attribute("value-display-unit-range"), ',');
        const auto lowest = Count(range.front()), highest = Count(range.back());
        if (lowest && highest) {
            style += "--value-min:calc(" + std::to_string(*lowest) + " * var(--unit));";
            style += "--value-max:calc(" + std::to_string(*highest) + " * var(--unit));";
        }
        const std::string& valueJust = element.Attribute("value-display-text-just");
        if (valueJust == "left" || valueJust == "right" || valueJust == "center")
            style += "--value-just:" + valueJust + ";";
        // Writes no attribute at all when nothing was gathered.
        return style.empty() ? std::string() : " style=\"" + style + "\"";
    }

    // What binds the control to its parameter; a control without one is shown disabled.
    std::string Binding(const ViewElement& element, const char* control) const {
        const std::string& name = element.Attribute("name");
        std::string out = std::string(" data-control=\"") + control + "\" data-param=\"" + EscapeHtml(name) + "\"";
        const bool bound = element.state && element.state->bound;
        if (!bound) out += " data-unbound";
        // Testing bound first protects the dereference, because an element without state is never
        // bound. A bound control whose parameter is disabled gets "disabled" but not data-unbound,
        // so a page can tell the two apart.
        if (!bound || !element.state->enabled) out += " disabled";
        return out;
    }

    std::string out_;
};

}  // namespace

// Works in a single pass over the source, so the ampersands it inserts aren't escaped again. Bytes
// of multi-byte UTF-8 characters match no case and are copied unchanged.
std::string EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string RenderViewHtml(const View& view, const std::string& viewId) {
    const ViewElement tree = view.Tree();
    Writer writer;
    // The root is the template element itself; its children are written, while the wrapping div
    // below stands for it and takes its name and title from the view.
    for (const ViewElement& child : tree.children) writer.Element(child);
    return "<div class=\"view\" data-view=\"" + EscapeHtml(viewId) + "\" data-template=\"" +
           EscapeHtml(view.TemplateName()) + "\" data-title=\"" + EscapeHtml(view.Title()) + "\">" + writer.Finish() +
           "</div>";
}

}  // namespace apphost
