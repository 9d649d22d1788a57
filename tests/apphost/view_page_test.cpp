// Views as a page shows them: the template's elements as HTML form controls,
// and the state a page follows and the actions it sends, bound to the host's parameters.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <map>
#include <string>
#include <vector>

#include "apphost/host_parameter.h"
#include "apphost/view.h"
#include "apphost/view_binding.h"
#include "apphost/view_html.h"

namespace {

using apphost::HostParameter;
using apphost::ParameterKind;
using apphost::View;

// A controller that owns its parameters by name and, like the encoder settings,
// disables "rate" and forces its first entry while "forced" is ticked.
class Controller final : public IParameterController {
public:
    // The test fixture owns the controller as a plain member. Interface queries are refused and
    // the counts below are constants, so no Release can destroy it.
    tresult QueryInterface(const InterfaceId&, void** object) override { return RefuseQuery(object); }
    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    // The pointer is handed out without an added reference: the map stays the owner, and the
    // caller must not release it. An unknown name gives null and kResultFalse, which is how a
    // control ends up unbound.
    tresult FindParameter(const char* name, IParameter** parameter) override {
        const auto found = parameters_.find(name);
        *parameter = found == parameters_.end() ? nullptr : found->second.get();
        return *parameter ? kResultOk : kResultFalse;
    }
    // Parameters call this when they report a change. The tag is recorded before the rule runs, so
    // the list keeps the order of the reports.
    tresult ParameterChanged(IParameter* parameter, int32_t tag) override {
        changes.push_back(tag);
        if (HostParameter* rate = Find("rate"); rate && parameter == Find("forced")) {
            const bool forced = parameter->GetIntValue() == 1;
            rate->SetEnabled(!forced);
            // The quiet set adds no tag and does not lead back into this method. Unticking
            // "forced" enables the rate again but leaves its first entry selected.
            if (forced) rate->SetInt(0, false);
        }
        return kResultOk;
    }

    // The map keeps the owning reference and the caller gets a borrowed pointer. Adding a name a
    // second time replaces the map's reference to the earlier parameter, so a pointer kept from
    // the first call should not be used any more.
    HostParameter* Add(const std::string& name, ParameterKind kind, int32_t tag) {
        auto parameter = RefPtr<HostParameter>::Adopt(new HostParameter(kind));
        parameter->Connect(this, tag);
        return (parameters_[name] = std::move(parameter)).get();
    }
    HostParameter* AddList(const std::string& name, int32_t tag, const std::vector<std::u16string>& entries,
                           int32_t selection) {
        HostParameter* list = Add(name, ParameterKind::kList, tag);
        for (const auto& entry : entries) list->AppendEntry(entry.c_str());
        // The entries have to be in place first, since an index outside them is refused. Setting
        // it quietly keeps the list of changes empty.
        list->SetInt(selection, false);
        return list;
    }
    HostParameter* Find(const std::string& name) {
        const auto found = parameters_.find(name);
        return found == parameters_.end() ? nullptr : found->second.get();
    }

    // Tags of the reported changes, oldest first; quiet sets do not appear.
    std::vector<int32_t> changes;

private:
    std::map<std::string, RefPtr<HostParameter>> parameters_;
};

// Gives each test a new controller with the same six parameters, and builds views bound to it from
// snippets of template markup. The views are locals of the tests, so they are gone before the
// controller and the document they were built from.
class ViewPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The values are set quietly throughout, so a test can compare the whole list of changes
        // with what its own actions caused. The rate starts at index 1, "44.100 kHz".
        controller_.AddList("rate", 1, {u"32.000 kHz", u"44.100 kHz", u"48.000 kHz"}, 1);
        controller_.Add("forced", ParameterKind::kToggle, 2);
        controller_.Add("press", ParameterKind::kToggle, 3);
        controller_.Add("title", ParameterKind::kText, 4)->SetString(u"Morning & <Night>", false);
        HostParameter* year = controller_.Add("year", ParameterKind::kInteger, 5);
        year->SetMinimum(0);
        year->SetMaximum(9999);
        year->SetInt(2024, false);
        controller_.Add("invalid", ParameterKind::kToggle, 6);
    }

    // A view of one template whose elements are `body`.
    RefPtr<View> Build(const std::string& body) {
        // The body is pasted in as markup, not escaped, so it must be well-formed XML. The name
        // and title given here return in the expected HTML and state.
        const std::string xml = "<template name=\"Test\" title=\"Setup\">" + body + "</template>";
        EXPECT_TRUE(document_.load_string(xml.c_str()));
        std::string error;
        // A pugixml node is only a handle into its document, which is why the document is a member
        // and not a local. Building again loads a new tree and invalidates nodes of the former
        // one.
        RefPtr<View> view = View::Build(document_.child("template"), &controller_, error);
        EXPECT_TRUE(view) << error;
        return view;
    }

    Controller controller_;
    pugi::xml_document document_;
};

TEST_F(ViewPageTest, EveryTemplateElementBecomesItsFormControl) {
    // Bounds come from the parameter. The rate has three entries with index 1 selected, so its
    // slider runs from 0 to 2 at 1, while menus and value boxes show "44.100 kHz". The year gives
    // 0 to 9999. No parameter is called "bitrate", so that slider is marked unbound and disabled.
    const struct {
        // Attributes are translated, not copied. In "0, 0, 140, 20" the last two numbers become
        // the minimum width and height, though a slider takes the first of them as a fixed width.
        // "no-updown|border" becomes two classes, and a name such as scheme.datafieldheight a CSS
        // variable. A font colour with further CSS after it is dropped entirely.
        const char* element;
        // Each fragment is searched for separately, so neither their order nor what lies between
        // them is checked.
        std::vector<std::string> markup;
    } cases[] = {
        {"<slider name=\"rate\" style=\"horizontal\"/>",
         {"<input type=\"range\" min=\"0\" step=\"1\" max=\"2\" value=\"1\" data-control=\"slider\" "
          "data-param=\"rate\">",
          "style-horizontal"}},
        {"<optmenu name=\"rate\" title=\"Sample Rate\" displaywidth=\"90\" size=\"0, 0, 140, 20\"/>",
         {"style=\"min-width:140px;min-height:20px;\"><span class=\"caption\">Sample Rate</span>",
          "<select style=\"min-width:90px\" data-control=\"menu\"",
          "<option>32.000 kHz</option><option selected>44.100 kHz</option><option>48.000 kHz</option>"}},
        {"<option-tree name=\"rate\"/>", {"data-control=\"menu\"", "<option selected>44.100 kHz</option>"}},
        {"<valuebox name=\"rate\" style=\"no-updown|border\"/>",
         {"<input type=\"text\" inputmode=\"numeric\" value=\"44.100 kHz\" data-control=\"valuebox\"",
          "style-no-updown style-border"}},
        {"<value-box name=\"year\" title=\"Year\"/>",
         {"<input type=\"number\" step=\"1\" min=\"0\" max=\"9999\" value=\"2024\" data-control=\"number\""}},
        {"<value-box name=\"year\" style=\"no-updown\"/>", {"type=\"text\" inputmode=\"numeric\" value=\"2024\""}},
        {"<checkbox name=\"forced\" title=\"High Quality Mode\" attach=\"left\"/>",
         {"<input type=\"checkbox\" data-control=\"checkbox\" data-param=\"forced\"> High Quality Mode</label>",
          "attach-left"}},
        {"<button name=\"press\" title=\"Edit ID3 Tag\" attach=\"right\"/>",
         {"<button type=\"button\" class=\"button el-button attach-right\" data-control=\"button\" "
          "data-param=\"press\">Edit ID3 Tag</button>"}},
        {"<text-entry name=\"title\" title=\"Title\" placeholder=\"Enter Title\"/>",
         {"value=\"Morning &amp; &lt;Night&gt;\" placeholder=\"Enter Title\" data-control=\"text\""}},
        {"<label title=\"Bit Rate\" size=\"0, 0, 80, scheme.datafieldheight\" style=\"autowidth\"/>",
         {"<span class=\"label el-label style-autowidth\" "
          "style=\"min-width:80px;min-height:var(--scheme-datafieldheight);\">Bit Rate</span>"}},
        {"<slider name=\"bitrate\" size=\"0, 0, 150, 20\"/>",
         {"style=\"width:150px;min-height:20px;\"", "data-param=\"bitrate\" data-unbound disabled"}},
        {"<row margin=\"0\" style=\"equalsize\"><col><label title=\"a\"/></col></row>",
         {"<div class=\"box el-row style-equalsize\" style=\"margin:0px;\"><div class=\"box el-col\"><span"}},
        {"<font name=\"label\" color=\"red\"><label title=\"x\"/></font>",
         {"<span class=\"box el-font\" style=\"color:red;\">"}},
        {"<font color=\"red;background:url(x)\"><label title=\"x\"/></font>", {"<span class=\"box el-font\">"}},
        {"<locale unit-size=\"16,1\" value-display-unit-range=\"5,12\" value-display-text-just=\"right\"/>",
         {"--unit:16px;--value-min:calc(5 * var(--unit));--value-max:calc(12 * var(--unit));--value-just:right;"}},
    };
    for (const auto& c : cases) {
        RefPtr<View> view = Build(c.element);
        ASSERT_TRUE(view);
        const std::string html = apphost::RenderViewHtml(*view.get(), "v");
        // With a start position of 0, rfind can match only at the very beginning, so this checks
        // the prefix of the HTML.
        EXPECT_EQ(html.rfind("<div class=\"view\" data-view=\"v\" data-template=\"Test\" data-title=\"Setup\">", 0), 0u)
            << html;
        for (const std::string& expected : c.markup)
            EXPECT_NE(html.find(expected), std::string::npos) << c.element << "\nwants " << expected << "\nin " << html;
    }
}

TEST_F(ViewPageTest, AnAlternativeCarriesEveryChildAndShowsTheSelectedOne) {
    // The toggle's value serves as the index of the child to show: 0 for the settings column, 1
    // for the error label. Both are rendered and the other one is marked hidden, so the page can
    // switch without new markup.
    RefPtr<View> view = Build(
        "<alternative name=\"invalid\"><col><label title=\"settings\"/></col>"
        "<label title=\"error\"/></alternative>");
    ASSERT_TRUE(view);
    const char* shownFirst = "<div class=\"choice\" data-choice=\"0\"><div class=\"box el-col\">";
    const char* hiddenSecond = "<div class=\"choice\" data-choice=\"1\" hidden><span";
    std::string html = apphost::RenderViewHtml(*view.get(), "v");
    EXPECT_NE(html.find(shownFirst), std::string::npos) << html;
    EXPECT_NE(html.find(hiddenSecond), std::string::npos) << html;

    // A quiet set is enough here. The state and the HTML read the parameter when they are asked
    // for, from the same view, and do not depend on a report.
    controller_.Find("invalid")->SetInt(1, false);
    EXPECT_EQ(apphost::ViewState(*view.get())["parameters"]["invalid"]["value"], "1");
    html = apphost::RenderViewHtml(*view.get(), "v");
    EXPECT_NE(html.find("<div class=\"choice\" data-choice=\"0\" hidden>"), std::string::npos) << html;
    EXPECT_NE(html.find("<div class=\"choice\" data-choice=\"1\"><span"), std::string::npos) << html;
}

// What the user does reaches the parameters as a host's calls, and what the controller
// makes of it (a disabled, forced menu) is in the state the page reads next.
TEST_F(ViewPageTest, TheStateFollowsTheParametersBothWays) {
    // The rate has two controls, but the state is keyed by parameter name and holds it once. The
    // last slider names a parameter the controller does not know.
    RefPtr<View> view = Build(
        "<slider name=\"rate\"/><optmenu name=\"rate\"/><checkbox name=\"forced\"/><button name=\"press\"/>"
        "<text-entry name=\"title\"/><value-box name=\"year\"/><alternative name=\"invalid\"><label title=\"a\"/>"
        "</alternative><slider name=\"missing\"/>");
    ASSERT_TRUE(view);
    nlohmann::json state = apphost::ViewState(*view.get());
    EXPECT_EQ(state["template"], "Test");
    EXPECT_EQ(state["title"], "Setup");
    // This refers into the JSON value above and must not be used once state is assigned again
    // further down.
    const nlohmann::json& rate = state["parameters"]["rate"];
    EXPECT_EQ(rate["entries"], (std::vector<std::string>{"32.000 kHz", "44.100 kHz", "48.000 kHz"}));
    EXPECT_EQ(rate["selection"], 1);
    EXPECT_EQ(rate["value"], "44.100 kHz");
    EXPECT_EQ(rate["enabled"], true);
    EXPECT_EQ(state["parameters"]["year"]["value"], "2024");
    EXPECT_EQ(state["parameters"]["invalid"]["value"], "0");
    EXPECT_EQ(state["parameters"]["missing"]["bound"], false);
    // A text parameter has no entries member at all, which tells it apart from a list that happens
    // to be empty.
    EXPECT_FALSE(state["parameters"]["title"].contains("entries"));

    using apphost::UserAction;
    // A slider sends an index and a menu sends the entry's text, though both drive the same
    // parameter. "2" selects "48.000 kHz" here, and the menu action after it goes back to index 0.
    EXPECT_TRUE(apphost::ApplyUserAction(*view.get(), UserAction{"slider", "rate", "2"}));
    EXPECT_EQ(apphost::ViewState(*view.get())["parameters"]["rate"]["value"], "48.000 kHz");
    EXPECT_TRUE(apphost::ApplyUserAction(*view.get(), UserAction{"menu", "rate", "32.000 kHz"}));
    EXPECT_TRUE(apphost::ApplyUserAction(*view.get(), UserAction{"text", "title", "Evening"}));
    // A number beyond the bounds is accepted and limited, not refused: 12345 is stored as 9999 and
    // reported once.
    EXPECT_TRUE(apphost::ApplyUserAction(*view.get(), UserAction{"number", "year", "12345"}));
    EXPECT_TRUE(apphost::ApplyUserAction(*view.get(), UserAction{"button", "press", ""}));
    // In order: slider and menu both report tag 1, the title 4, the year 5. The button sets its
    // toggle to 1 and back to 0, and both steps report tag 3.
    EXPECT_EQ(controller_.changes, (std::vector<int32_t>{1, 1, 4, 5, 3, 3})) << "a press is 1 then 0";

    // The menu left the rate at index 0, the very entry that "forced" selects. Moving it to 2
    // first makes the forced change visible.
    EXPECT_TRUE(apphost::ApplyUserAction(*view.get(), UserAction{"slider", "rate", "2"}));
    // The tick reaches ParameterChanged, which disables the rate and selects its first entry
    // before this call returns.
    EXPECT_TRUE(apphost::ApplyUserAction(*view.get(), UserAction{"checkbox", "forced", "1"}));
    // A state is a snapshot, so it must be taken again to show what the actions did.
    state = apphost::ViewState(*view.get());
    EXPECT_EQ(state["parameters"]["forced"]["value"], "1");
    EXPECT_EQ(state["parameters"]["rate"]["enabled"], false);
    EXPECT_EQ(state["parameters"]["rate"]["selection"], 0) << "the controller's own change shows";
    EXPECT_EQ(state["parameters"]["title"]["value"], "Evening");
    EXPECT_EQ(state["parameters"]["year"]["value"], "9999") << "the parameter's bounds hold";
    EXPECT_NE(apphost::RenderViewHtml(*view.get(), "v").find("data-param=\"rate\" disabled"), std::string::npos);
}

TEST_F(ViewPageTest, ActionsTheViewCannotTakeAreRefusedAndChangeNothing) {
    RefPtr<View> view = Build("<slider name=\"rate\"/><optmenu name=\"rate\"/><checkbox name=\"forced\"/>");
    ASSERT_TRUE(view);
    // The first group of actions runs with the rate disabled, so both of its controls must refuse
    // even values that would otherwise be valid.
    controller_.Find("rate")->SetEnabled(false);
    // The control must match in kind as well as in name: "forced" is in the view, but as a
    // checkbox, so a button action for it finds nothing.
    const struct {
        apphost::UserAction action;
        const char* why;
    } cases[] = {
        {{"slider", "rate", "0"}, "the slider is disabled"},
        {{"menu", "rate", "32.000 kHz"}, "the menu is disabled"},
        {{"checkbox", "missing", "1"}, "no such control"},
        {{"button", "forced", ""}, "no button shows it"},
        {{"launch", "forced", "1"}, "no such kind of control"},
    };
    for (const auto& c : cases) EXPECT_FALSE(apphost::ApplyUserAction(*view.get(), c.action)) << c.why;
    // Enabled again, so that the refusals below can only come from the values sent.
    controller_.Find("rate")->SetEnabled(true);
    // Three entries allow positions 0 to 2, so 3 and -1 lie just outside. "1x" begins with a valid
    // position, which shows that the whole text must be a number.
    for (const char* position : {"3", "-1", "x", "1x", ""})
        EXPECT_FALSE(apphost::ApplyUserAction(*view.get(), {"slider", "rate", position})) << "position " << position;
    EXPECT_FALSE(apphost::ApplyUserAction(*view.get(), {"menu", "rate", "96.000 kHz"})) << "not offered";
    // Covers both groups: no refused action has reported anything, and the rate still has the
    // index 1 from SetUp.
    EXPECT_TRUE(controller_.changes.empty());
    EXPECT_EQ(controller_.Find("rate")->GetIntValue(), 1);
}

}  // namespace
