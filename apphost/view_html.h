#pragma once
#include <string>

#include "apphost/view.h"

namespace apphost {

// A view as an HTML fragment of plain form controls, laid out as its template
// says: rows and columns as flex boxes, the template's sizes in pixels, an
// alternative with all its children (the page shows the one its parameter
// selects). Each control that shows a parameter carries data-param (the
// parameter's name) and data-control (slider, valuebox, menu, checkbox, button,
// text, number, alternative), by which a page follows the view's state and
// sends the user's actions (view_binding.h). The fragment shows the state the
// view has now; texts from the template are escaped.
std::string RenderViewHtml(const View& view, const std::string& viewId);

// Text escaped for HTML content and quoted attribute values.
std::string EscapeHtml(const std::string& text);

}  // namespace apphost
