// ParameterContainer against the substitute host, and its call protocol
// against a host that records what it is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apphost/host_context.h"
#include "apphost/host_parameter.h"
#include "apphost/preference_store.h"
#include "base/ref_ptr.h"
#include "params/parameter_container.h"
#include "tests/support/change_log.h"

namespace {

using apphost::HostParameter;

// The buffer has the interface's own capacity and starts zeroed, so the conversion to a string on
// return ends at a terminator and gives an empty string if the call writes nothing.
std::u16string ValueText(IParameter* parameter) {
    char16_t text[IParameter::kValueTextCapacity] = {};
    parameter->GetValueText(text);
    return text;
}

// The containers in the tests are locals that receive raw pointers to both members. They go out of
// scope at the end of the test body, before the fixture releases the context and the log.
class ParameterContainerTest : public ::testing::Test {
protected:
    RefPtr<apphost::HostContext> context_ = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    ChangeLog log_;
};

// Covers how an initial value is chosen: an integer is clamped, a list takes the given text or
// else its first entry, and a list without entries has empty text.
TEST_F(ParameterContainerTest, EachAddMakesAConnectedParameterWithItsInitialValue) {
    ParameterContainer container(context_.get(), &log_);
    // No count is passed with the entries, so the null pointer at the end is what marks their end.
    const char16_t* const choices[] = {u"low", u"high", nullptr};
    IParameter* toggle = container.AddToggle(1, "toggle", true, false);
    // The range is 0 to 10 and the initial value 42, so the parameter must come out as 10.
    IParameter* integer = container.AddInteger(2, "integer", 0, 10, 42, false, false);
    IParameter* text = container.AddText(3, "text", u"hello", false);
    IParameter* listFirst = container.AddList(4, "list", choices, nullptr, false);
    IParameter* listInitial = container.AddList(5, "list2", choices, u"high", false);
    IParameter* listEmpty = container.AddList(6, "list3", nullptr, nullptr, false);

    const struct {
        IParameter* parameter;
        const char* name;
        int32_t tag;
        std::u16string valueText;
    } cases[] = {
        {toggle, "toggle", 1, u"1"},    {integer, "integer", 2, u"10"},     {text, "text", 3, u"hello"},
        {listFirst, "list", 4, u"low"}, {listInitial, "list2", 5, u"high"}, {listEmpty, "list3", 6, u""},
    };
    for (const auto& c : cases) {
        // Stops the test on a null parameter, because the checks below call methods on it.
        ASSERT_NE(c.parameter, nullptr) << c.name;
        EXPECT_EQ(container.FindByName(c.name), c.parameter) << c.name;
        EXPECT_EQ(container.FindByTag(c.tag), c.parameter) << c.name;
        EXPECT_EQ(ValueText(c.parameter), c.valueText) << c.name << " (an integer is held within its maximum)";
        EXPECT_EQ(c.parameter->GetTag(), c.tag);
    }
    // Must come before the SetIntValue below, which notifies on purpose and puts a tag in the log.
    EXPECT_TRUE(log_.tags.empty()) << "initial values are set without notification";
    // A change made after adding reaches the listener, which shows that the parameter was
    // connected and reports under its own tag, 2.
    integer->SetIntValue(3);
    EXPECT_EQ(log_.tags, std::vector<int32_t>{2});
}

// Duplicate names and tags are accepted: the second toggle is a separate parameter, but a lookup
// returns the one added earlier. A name must match in full, so neither other case nor a prefix
// finds it, and a null name finds nothing.
TEST_F(ParameterContainerTest, LookupsFindTheFirstMatchCaseSensitively) {
    ParameterContainer container(context_.get(), &log_);
    IParameter* first = container.AddToggle(7, "same", false, false);
    IParameter* second = container.AddToggle(7, "same", false, false);
    ASSERT_NE(first, second);
    EXPECT_EQ(container.FindByName("same"), first);
    EXPECT_EQ(container.FindByTag(7), first);
    EXPECT_EQ(container.FindByName("Same"), nullptr);
    EXPECT_EQ(container.FindByName("sam"), nullptr);
    EXPECT_EQ(container.FindByName(nullptr), nullptr);
    EXPECT_EQ(container.FindByTag(8), nullptr);
}

// Two causes are covered: a container with no host at all, and a host that cannot make one class
// of parameter. In both the add returns null and leaves nothing behind that a lookup could find.
TEST_F(ParameterContainerTest, WithoutAHostNothingIsMade) {
    ParameterContainer orphan(nullptr, &log_);
    EXPECT_EQ(orphan.AddToggle(1, "a", false, false), nullptr);
    EXPECT_EQ(orphan.FindByName("a"), nullptr);
    EXPECT_FALSE(orphan.SaveValues("S", nullptr));
    EXPECT_FALSE(orphan.LoadValues("S", false, nullptr));

    // Withdraws only the list class, so the text parameter below must still be made by the same
    // host.
    context_->Provide(kListParameterClassId, nullptr);
    ParameterContainer container(context_.get(), &log_);
    EXPECT_EQ(container.AddList(1, "list", nullptr, nullptr, false), nullptr);
    EXPECT_EQ(container.FindByName("list"), nullptr);
    EXPECT_NE(container.AddText(2, "text", u"", false), nullptr);
}

TEST_F(ParameterContainerTest, WithoutListenerParametersAreKeptButNotConnected) {
    ParameterContainer container(context_.get(), nullptr);
    IParameter* toggle = container.AddToggle(1, "toggle", false, false);
    ASSERT_NE(toggle, nullptr);
    // The connection state is not part of IParameter, so the check goes through the host's own
    // class.
    EXPECT_FALSE(HostParameter::From(toggle)->IsConnected());
    EXPECT_EQ(container.FindByName("toggle"), toggle);
}

TEST_F(ParameterContainerTest, ValuesRoundTripThroughThePreferenceStore) {
    {
        // The saving container lives in its own block and is gone before the loading one is made,
        // so the values can reach the second one only through the store.
        ParameterContainer saved(context_.get(), &log_);
        saved.AddToggle(1, "toggle", true, false);
        saved.AddInteger(2, "integer", 0, 9999, 2024, false, false);
        saved.AddText(3, "text", u"Bj\u00f6rk", false);
        saved.AddText(4, "empty", u"", false);
        IParameter* list = saved.AddList(5, "list", nullptr, nullptr, false);
        // The list has no entries, yet it accepts a text that is then saved like that of a text
        // parameter. The false keeps the change out of the log, which must still be empty after
        // loading.
        list->SetString(u"22.050 kHz", false);
        EXPECT_TRUE(saved.SaveValues("Section", nullptr));
    }
    using Entry = apphost::PreferenceStore::Entry;
    // Entries are listed by name and not in the order of adding: the toggle was added first and
    // comes last. Toggles and integers are stored as numbers, texts and lists as strings, and an
    // empty text is stored too rather than skipped.
    const std::vector<Entry> expected = {
        {"Section", "empty", std::u16string()},
        {"Section", "integer", int32_t{2024}},
        {"Section", "list", std::u16string(u"22.050 kHz")},
        {"Section", "text", std::u16string(u"Bj\u00f6rk")},
        {"Section", "toggle", int32_t{1}},
    };
    EXPECT_EQ(context_->Preferences().Entries(), expected);

    // The toggle, integer, text and list start with values other than the saved ones, for example
    // 1 against 2024, so a load that did nothing would fail the checks.
    ParameterContainer loaded(context_.get(), &log_);
    IParameter* toggle = loaded.AddToggle(1, "toggle", false, false);
    IParameter* integer = loaded.AddInteger(2, "integer", 0, 9999, 1, false, false);
    IParameter* text = loaded.AddText(3, "text", u"", false);
    IParameter* list = loaded.AddList(5, "list", nullptr, nullptr, false);
    // Nothing is stored under this name. The parameter keeps its initial text, and LoadValues
    // still returns true.
    IParameter* missing = loaded.AddText(6, "missing", u"kept", false);
    EXPECT_TRUE(loaded.LoadValues("Section", false, nullptr));
    EXPECT_EQ(toggle->GetIntValue(), 1);
    EXPECT_EQ(integer->GetIntValue(), 2024);
    EXPECT_EQ(ValueText(text), u"Bj\u00f6rk");
    EXPECT_EQ(ValueText(list), u"22.050 kHz");
    EXPECT_EQ(ValueText(missing), u"kept");
    EXPECT_TRUE(log_.tags.empty()) << "loaded quietly";

    // Notification is on here, so the empty log shows that no value changed, not that reports were
    // held back. A section without entries still counts as a successful load.
    EXPECT_TRUE(loaded.LoadValues("Other", true, nullptr));
    EXPECT_TRUE(log_.tags.empty()) << "another section holds nothing";
}

// Both toggles start at 0. The stored 1 changes the first, which is reported as tag 1, while the
// stored 0 equals what the second already holds and is not reported.
TEST_F(ParameterContainerTest, LoadingWithNotifyReportsEachChangedValue) {
    context_->Preferences().WriteInt("S", "a", 1);
    context_->Preferences().WriteInt("S", "b", 0);
    ParameterContainer container(context_.get(), &log_);
    container.AddToggle(1, "a", false, false);
    container.AddToggle(2, "b", false, false);
    container.LoadValues("S", true, nullptr);
    EXPECT_EQ(log_.tags, std::vector<int32_t>{1}) << "b kept its value";
}

TEST_F(ParameterContainerTest, ControllersFindParametersThroughTheirContainerWhichMayBeMissing) {
    ParameterContainer container(context_.get(), &log_);
    IParameter* toggle = container.AddToggle(1, "toggle", false, false);
    ASSERT_NE(toggle, nullptr);
    // A marker that is neither null nor a real parameter, so an out place left untouched can be
    // told from one set to null. It is compared but never dereferenced.
    IParameter* const scribbled = reinterpret_cast<IParameter*>(0x1);
    const struct {
        // Held as a pointer so that one case can pass a missing container.
        const ParameterContainer* container;
        const char* name;
        tresult expected;
        IParameter* found;
    } cases[] = {
        {&container, "toggle", kResultOk, toggle},
        {&container, "Toggle", kResultFalse, nullptr},
        {&container, nullptr, kResultFalse, nullptr},
        {nullptr, "toggle", kResultFalse, nullptr},
    };
    for (const auto& c : cases) {
        // Reset for each case, or a result from the case before could pass for a fresh one.
        IParameter* parameter = scribbled;
        // A null name must not be streamed as a C string, so the message shows a word in its
        // place.
        EXPECT_EQ(FindParameterIn(c.container, c.name, &parameter), c.expected) << (c.name ? c.name : "null");
        EXPECT_EQ(parameter, c.found) << "the out place is always written";
    }
    // A null out place is an error by the caller and has its own result, apart from the
    // kResultFalse of a name that is not found.
    EXPECT_EQ(FindParameterIn(&container, "toggle", nullptr), kInvalidArgument);
}

// What a host is asked, in order, when each kind is added.
class RecordingParameter final : public IParameter, public IParameterOptions, public IParameterEntries {
public:
    // Only a reference to the list is kept, so the list must outlive the parameter.
    explicit RecordingParameter(std::vector<std::string>& calls) : calls_(calls) {}
    virtual ~RecordingParameter() = default;

    // Only the queries for options and entries are recorded. Other ids are answered as IParameter
    // without a trace, so they do not show up in the expected lists. The casts matter because each
    // base is a separate subobject with its own address.
    tresult QueryInterface(const InterfaceId& id, void** object) override {
        if (id == kIParameterOptionsId) {
            calls_.push_back("query options");
            return AnswerQuery(static_cast<IParameterOptions*>(this), object);
        }
        if (id == kIParameterEntriesId) {
            calls_.push_back("query entries");
            return AnswerQuery(static_cast<IParameterEntries*>(this), object);
        }
        return AnswerQuery(static_cast<IParameter*>(this), object);
    }
    int32_t AddRef() override { return ++count_; }
    int32_t Release() override {
        // The count is copied to a local because the object may already be deleted when it is
        // returned.
        const int32_t count = --count_;
        if (count == 0) delete this;
        return count;
    }
    tresult GetValueText(char16_t* buffer) override { return Log("GetValueText"); }
    tresult SetValueText(const char16_t*) override { return Log("SetValueText"); }
    int32_t GetIntValue() override { return Log("GetIntValue"); }
    tresult SetIntValue(int32_t) override { return Log("SetIntValue"); }
    tresult Connect(IParameterController*, int32_t tag) override { return Log("Connect " + std::to_string(tag)); }
    int32_t GetValueType() override { return 0; }
    int32_t GetTag() override { return 0; }
    tresult SetEnabled(bool) override { return Log("SetEnabled"); }
    tresult GetString(char16_t*, int32_t*) override { return Log("GetString"); }
    tresult SetString(const char16_t* text, bool notify) override {
        // Each UTF-16 unit is narrowed to one char, which keeps ASCII texts such as those used
        // below readable.
        return Log("SetString " + std::string(text, text + std::char_traits<char16_t>::length(text)) + Quiet(notify));
    }
    tresult SetInt(int32_t value, bool notify) override {
        return Log("SetInt " + std::to_string(value) + Quiet(notify));
    }
    tresult SetMinimum(int32_t value) override { return Log("SetMinimum " + std::to_string(value)); }
    tresult SetMaximum(int32_t value) override { return Log("SetMaximum " + std::to_string(value)); }
    float GetFloat() override { return 0.0f; }
    tresult SetFloat(float, bool) override { return Log("SetFloat"); }
    // Logged as an integer, since to_string of a float would give 1.000000 instead of 1.
    tresult SetDefaultValue(float value) override { return Log("SetDefaultValue " + std::to_string(int(value))); }
    tresult SetFlag(uint32_t flag, bool on) override {
        return Log("SetFlag " + std::to_string(flag) + (on ? " on" : " off"));
    }
    tresult AppendEntry(const char16_t*) override { return Log("AppendEntry"); }
    tresult SetEntries(const char16_t* const*) override { return Log("SetEntries"); }
    int32_t GetEntryCount() override { return 0; }
    const char16_t* GetEntry(int32_t) override { return nullptr; }
    tresult ClearEntries() override { return Log("ClearEntries"); }

private:
    static std::string Quiet(bool notify) { return notify ? " notify" : " quiet"; }
    // Returns success for each recorded call, so the container is not given a failure that could
    // cut its sequence short.
    tresult Log(std::string call) {
        calls_.push_back(std::move(call));
        return kResultOk;
    }
    std::vector<std::string>& calls_;
    // Starts at one for the reference that the creator holds.
    int32_t count_ = 1;
};

// The orders differ by kind: toggles and integers are connected last, after their options are set,
// while texts and lists are connected before the options are even queried.
TEST(ParameterContainerProtocol, EachKindIsConfiguredInItsOrder) {
    // Declared before the context and the container, so it is destroyed after them and the
    // parameters' references to it stay valid.
    std::vector<std::string> calls;
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    // Replaces the host's four parameter classes with factories that make a new recorder on each
    // call, all writing to the same list.
    for (const InterfaceId& kind :
         {kToggleParameterClassId, kIntegerParameterClassId, kTextParameterClassId, kListParameterClassId})
        context->Provide(kind, [&calls] { return static_cast<IParameter*>(new RecordingParameter(calls)); });
    ChangeLog log;
    ParameterContainer container(context.get(), &log);
    const char16_t* const choices[] = {u"a", u"b", nullptr};
    using Calls = std::vector<std::string>;
    const struct {
        const char* kind;
        // The lambdas capture nothing, which lets them convert to plain function pointers. The
        // container and the entries are therefore passed in as arguments.
        void (*add)(ParameterContainer&, const char16_t* const*);
        Calls expected;
    } cases[] = {
        {"toggle",
         [](ParameterContainer& c, const char16_t* const*) { c.AddToggle(1, "t", true, false); },
         {"SetInt 1 quiet", "query options", "SetDefaultValue 1", "SetFlag 1 off", "Connect 1"}},
        {"integer",
         [](ParameterContainer& c, const char16_t* const*) { c.AddInteger(2, "i", 0, 9, 5, false, false); },
         {"SetMinimum 0", "SetMaximum 9", "SetInt 5 quiet", "query options", "SetDefaultValue 5", "SetFlag 1 off",
          "SetFlag 16 off", "Connect 2"}},
        {"text",
         [](ParameterContainer& c, const char16_t* const*) { c.AddText(3, "x", u"v", false); },
         {"SetString v quiet", "Connect 3", "query options", "SetFlag 1 off"}},
        {"list with entries",
         [](ParameterContainer& c, const char16_t* const* e) { c.AddList(4, "l", e, nullptr, false); },
         {"query entries", "SetEntries", "SetString a quiet", "Connect 4", "query options", "SetFlag 1 off"}},
        {"list with initial",
         [](ParameterContainer& c, const char16_t* const* e) { c.AddList(5, "l", e, u"b", false); },
         {"query entries", "SetEntries", "SetString b quiet", "Connect 5", "query options", "SetFlag 1 off"}},
        {"empty list",
         [](ParameterContainer& c, const char16_t* const*) { c.AddList(6, "l", nullptr, nullptr, false); },
         {"Connect 6", "query options", "SetFlag 1 off"}},
    };
    for (const auto& c : cases) {
        // The container and the list of calls are shared by the cases, so the calls of the case
        // before must be dropped first.
        calls.clear();
        c.add(container, choices);
        EXPECT_EQ(calls, c.expected) << c.kind;
    }
}

}  // namespace
