// The substitute host's parameters: what the module relies on and the
// notification rule that the settings' consistency depends on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apphost/host_context.h"
#include "apphost/host_parameter.h"
#include "base/ref_ptr.h"
#include "tests/support/change_log.h"

namespace {

using apphost::HostParameter;
using apphost::ParameterKind;

// The parameter is given the log's bare address, so the log has to outlive it. The tests declare
// the ChangeLog first, and locals are destroyed in reverse order. The tag is what the log shows
// for a report from this parameter.
RefPtr<IParameter> Make(ParameterKind kind, ChangeLog& log, int32_t tag) {
    auto parameter = RefPtr<IParameter>::Adopt(new HostParameter(kind));
    parameter->Connect(&log, tag);
    return parameter;
}

// The buffer starts zeroed, so a GetValueText that writes nothing gives an empty string instead of
// stray characters.
std::u16string ValueText(IParameter* parameter) {
    char16_t text[IParameter::kValueTextCapacity] = {};
    parameter->GetValueText(text);
    return text;
}

// Gives an empty RefPtr for a parameter that offers no entries, which the kind test uses as its
// answer. The other callers pass a list and use the result unchecked.
RefPtr<IParameterEntries> EntriesOf(IParameter* parameter) {
    return RefPtr<IParameterEntries>::Query(parameter, kIParameterEntriesId);
}

TEST(HostParameter, TheContextMakesEachKindUnderItsClassIdentifier) {
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    const struct {
        InterfaceId id;
        ParameterKind kind;
        int32_t valueType;
        bool hasEntries;
    } kinds[] = {
        {kToggleParameterClassId, ParameterKind::kToggle, IParameter::kIntegerType, false},
        {kIntegerParameterClassId, ParameterKind::kInteger, IParameter::kIntegerType, false},
        {kTextParameterClassId, ParameterKind::kText, IParameter::kStringType, false},
        {kListParameterClassId, ParameterKind::kList, IParameter::kStringType, true},
    };
    // The value type alone cannot tell the kinds apart: toggle and integer share one, text and
    // list the other. Kind() and the entries interface settle the rest.
    for (const auto& expected : kinds) {
        RefPtr<IParameter> parameter = CreateHostObject<IParameter>(context.get(), expected.id);
        ASSERT_TRUE(parameter);
        // From leads from the interface back to the host's own class. The null check must stop the
        // test, because the next line dereferences the pointer.
        HostParameter* host = HostParameter::From(parameter.get());
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->Kind(), expected.kind);
        EXPECT_EQ(parameter->GetValueType(), expected.valueType);
        EXPECT_EQ(static_cast<bool>(EntriesOf(parameter.get())), expected.hasEntries);
        EXPECT_TRUE(RefPtr<IParameterOptions>::Query(parameter.get(), kIParameterOptionsId));
    }
}

// Every path that changes the value reports once; quiet sets, equal values and entry changes do not.
TEST(HostParameter, ReportsEachValueChangeExactlyOnce) {
    // The action is a plain function pointer, which works because none of the lambdas captures
    // anything. Whatever a case needs must come through the parameter itself.
    struct Case {
        const char* what;
        ParameterKind kind;
        void (*act)(IParameter*);
        size_t reports;
    };
    // The counts rest on a new toggle holding 0: setting 1 is a change, setting 0 is not.
    const Case cases[] = {
        {"SetIntValue", ParameterKind::kToggle, [](IParameter* p) { p->SetIntValue(1); }, 1},
        {"SetIntValue to the same", ParameterKind::kToggle, [](IParameter* p) { p->SetIntValue(0); }, 0},
        {"SetInt quietly", ParameterKind::kToggle, [](IParameter* p) { p->SetInt(1, false); }, 0},
        {"SetInt with notify", ParameterKind::kInteger, [](IParameter* p) { p->SetInt(5, true); }, 1},
        {"SetFloat with notify", ParameterKind::kInteger, [](IParameter* p) { p->SetFloat(5.0f, true); }, 1},
        {"SetValueText", ParameterKind::kInteger, [](IParameter* p) { p->SetValueText(u"12"); }, 1},
        {"SetValueText without a number", ParameterKind::kInteger, [](IParameter* p) { p->SetValueText(u"x"); }, 0},
        {"SetString with notify", ParameterKind::kText, [](IParameter* p) { p->SetString(u"a", true); }, 1},
        {"SetString quietly", ParameterKind::kText, [](IParameter* p) { p->SetString(u"a", false); }, 0},
        {"entries only", ParameterKind::kList,
         [](IParameter* p) {
             EntriesOf(p)->AppendEntry(u"a");
             EntriesOf(p)->ClearEntries();
         },
         0},
        {"picking an entry", ParameterKind::kList,
         [](IParameter* p) {
             // Appending selects nothing, so picking index 0 afterwards is still a change and
             // gives the one report.
             EntriesOf(p)->AppendEntry(u"a");
             p->SetIntValue(0);
         },
         1},
    };
    for (const Case& c : cases) {
        // A new log and parameter for each case keep one case's value and reports out of the next.
        ChangeLog log;
        RefPtr<IParameter> parameter = Make(c.kind, log, 9);
        c.act(parameter.get());
        EXPECT_EQ(log.tags.size(), c.reports) << c.what;
        // Cases that expect no report leave the vector empty, and reading tags[0] would then be
        // undefined.
        if (!log.tags.empty()) {
            EXPECT_EQ(log.tags[0], 9) << c.what;
        }
    }
}

// A remembered choice survives until the list that offers it arrives; selecting it again reports.
TEST(HostParameter, ListKeepsATextThatNoEntryHoldsYet) {
    ChangeLog log;
    RefPtr<IParameter> list = Make(ParameterKind::kList, log, 5);
    // No entry exists yet, so the text is held on its own and the index reads as kNoSelection.
    list->SetString(u"22.050 kHz", false);
    EXPECT_EQ(ValueText(list.get()), u"22.050 kHz");
    EXPECT_EQ(list->GetIntValue(), HostParameter::kNoSelection);

    auto entries = EntriesOf(list.get());
    // The second entry equals the held text. Its arrival neither alters the shown text nor causes
    // a report.
    entries->AppendEntry(u"16.000 kHz");
    entries->AppendEntry(u"22.050 kHz");
    EXPECT_EQ(ValueText(list.get()), u"22.050 kHz");
    EXPECT_TRUE(log.tags.empty());

    // Index 1 carries the very text already shown, yet it counts as a change: equality is not
    // judged by the text alone.
    list->SetIntValue(1);
    EXPECT_EQ(log.tags.size(), 1u);
    // Clearing drops the selection but not the text. That is why index 0 of the refilled list,
    // with the same text again, brings the second report.
    entries->ClearEntries();
    EXPECT_EQ(ValueText(list.get()), u"22.050 kHz") << "clearing keeps the chosen text";
    entries->AppendEntry(u"22.050 kHz");
    list->SetIntValue(0);
    EXPECT_EQ(log.tags.size(), 2u) << "re-selecting after a refill is a change";

    // The refill left a single entry, so 3 is out of range. The call is refused and the selection
    // stays at 0.
    EXPECT_EQ(list->SetIntValue(3), kResultFalse) << "an index outside the entries";
    EXPECT_EQ(list->GetIntValue(), 0);
}

TEST(HostParameter, IntegerValuesStayWithinTheirBounds) {
    ChangeLog log;
    RefPtr<IParameter> integer = Make(ParameterKind::kInteger, log, 4);
    integer->SetMinimum(0);
    integer->SetMaximum(9999);
    const struct {
        const char16_t* typed;
        int32_t value;
    } cases[] = {{u"300", 300}, {u"-5", 0}, {u"123456", 9999}, {u" 42 apples", 42}, {u"99999999999999", 9999}};
    // One parameter takes the typed texts in turn. "-5" is raised to 0 and "123456" lowered to
    // 9999; " 42 apples" skips the space and stops at the first non-digit. The last number does
    // not fit 32 bits and must end at the maximum, not wrap round to some other value.
    for (const auto& c : cases) {
        integer->SetValueText(c.typed);
        EXPECT_EQ(integer->GetIntValue(), c.value);
    }
}

TEST(HostParameter, GetStringReportsTheLengthAndCutsToTheCapacity) {
    ChangeLog log;
    RefPtr<IParameter> text = Make(ParameterKind::kText, log, 0);
    text->SetString(u"0123456789", false);
    int32_t length = 0;
    // A null buffer asks for the length only: ten characters and the terminator make 11.
    ASSERT_EQ(text->GetString(nullptr, &length), kResultOk);
    EXPECT_EQ(length, 11) << "with the terminating 0";

    char16_t buffer[8];
    // The filler makes it visible which elements GetString touched.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The capacity passed in leaves out the terminator, unlike the length reported above. With 4,
    // characters go to indices 0 to 3 and the 0 to index 4, so the buffer needs one element more
    // than the number passed. Index 5 is the first that must stay untouched.
    length = 4;
    text->GetString(buffer, &length);
    EXPECT_EQ(std::u16string(buffer), u"0123");
    EXPECT_EQ(buffer[5], u'#') << "nothing written after the terminating 0";
}

TEST(HostParameter, ToggleAndEnabledStateAreVisibleToTheHost) {
    ChangeLog log;
    RefPtr<IParameter> toggle = Make(ParameterKind::kToggle, log, 7);
    // A toggle holds 0 or 1, so 5 reads back as 1.
    toggle->SetIntValue(5);
    EXPECT_EQ(toggle->GetIntValue(), 1);
    HostParameter* host = HostParameter::From(toggle.get());
    EXPECT_TRUE(host->Enabled());
    // The state is set through the module's interface and read through the host's class, so both
    // must refer to the same object.
    toggle->SetEnabled(false);
    EXPECT_FALSE(host->Enabled());
}

}  // namespace
