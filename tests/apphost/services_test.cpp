/*
 * Checks the services a host application offers to a plug-in: a list of typed attributes, a
 * preference store, and the context that creates such objects by identifier. The tests mainly pin
 * down ownership, that is, who holds a copy or a reference and when it is given back. Each test
 * builds its own objects and shares no state with the others, so they can run in any order.
 * RefPtr::Adopt takes over the reference that new returns, while CreateHostObject and
 * RefPtr::Query hand back references that end with their RefPtr.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "host/host_text.h"
#include "apphost/media_date.h"
#include "apphost/preference_store.h"

using apphost::AttributeList;
using apphost::HostContext;
using apphost::MediaDate;
using apphost::PreferenceStore;

namespace {

// The address of a value for one call.
const AttributeValue* Temp(const AttributeValue& value) { return &value; }

TEST(AttributeList, KeepsItsOwnCopyOfTextsAndHandsOutOwnedCopies) {
    auto list = RefPtr<AttributeList>::Adopt(new AttributeList());
    char text8[] = "caf\xC3\xA9";
    char16_t text16[] = u"Rock";
    // The AttributeValue is a temporary that ends with this statement, so the list has to take
    // what it needs during the call.
    ASSERT_EQ(list->SetValue("A", Temp(MakeText8Attribute(text8)), 0), kResultOk);
    ASSERT_EQ(list->SetValue("B", Temp(MakeText16Attribute(text16)), 0), kResultOk);
    // Changing the source arrays after the set shows whether the list kept pointers to them: the
    // texts read below must still be the old ones.
    text8[0] = 'X';
    text16[0] = u'X';
    EXPECT_EQ(list->Text8("A"), "caf\xC3\xA9");
    EXPECT_EQ(list->Text("A"), u"café") << "8-bit texts widen as UTF-8";
    EXPECT_EQ(list->Text("B"), u"Rock");

    AttributeValue got = MakeEmptyAttribute();
    ASSERT_EQ(list->GetValue("B", &got), kResultOk);
    // The kOwned bit tells the receiver that the text is its own to free, which
    // ClearAttributeValue does below.
    EXPECT_EQ(got.type, AttributeValue::kText16 | AttributeValue::kOwned);
    EXPECT_EQ(std::u16string(got.text16), u"Rock");
    AttributeValue again = MakeEmptyAttribute();
    ASSERT_EQ(list->GetValue("B", &again), kResultOk);
    EXPECT_NE(got.text16, again.text16) << "each get hands out a fresh copy";
    ClearAttributeValue(got);
    ClearAttributeValue(again);
    // Clearing the two copies must not touch the text kept in the list.
    EXPECT_EQ(list->Text("B"), u"Rock");
}

TEST(AttributeList, NumbersTravelPlainAndAbsentKeysAreNotPresent) {
    auto list = RefPtr<AttributeList>::Adopt(new AttributeList());
    list->SetValue("n", Temp(MakeIntegerAttribute(-5)), 0);
    list->SetValue("x", Temp(MakeFloatAttribute(44.1)), 0);
    // The second set of "n" replaces -5 with 7.
    list->SetValue("n", Temp(MakeIntegerAttribute(7)), 0);
    EXPECT_EQ(list->Keys(), (std::vector<std::string>{"n", "x"})) << "replacing keeps the first place";
    AttributeValue got = MakeEmptyAttribute();
    ASSERT_EQ(list->GetValue("n", &got), kResultOk);
    // A number comes back without the kOwned bit, so there is nothing to clear and got can be used
    // again for the next get.
    EXPECT_EQ(got.type, AttributeValue::kInteger);
    EXPECT_EQ(got.integer, 7);
    ASSERT_EQ(list->GetValue("x", &got), kResultOk);
    EXPECT_EQ(got.type, AttributeValue::kFloat);
    EXPECT_DOUBLE_EQ(got.number, 44.1);
    // An absent key, a null key and a null value are refused with a result code rather than a
    // crash.
    EXPECT_NE(list->GetValue("missing", &got), kResultOk);
    EXPECT_NE(list->GetValue(nullptr, &got), kResultOk);
    EXPECT_NE(list->SetValue("k", nullptr, 0), kResultOk);
    EXPECT_FALSE(list->Has("missing"));
}

TEST(AttributeList, HoldsAReferenceToObjectsUntilReplacedOrDestroyed) {
    auto* date = new MediaDate();  // one reference: ours
    {
        auto list = RefPtr<AttributeList>::Adopt(new AttributeList());
        list->SetValue("d", Temp(MakeObjectAttribute(static_cast<IMediaDate*>(date))), 0);
        // One reference is ours and one is the list's. The get below adds a third for the value it
        // hands out, and clearing that value returns to 2.
        EXPECT_EQ(date->RefCount(), 2);
        AttributeValue got = MakeEmptyAttribute();
        ASSERT_EQ(list->GetValue("d", &got), kResultOk);
        EXPECT_EQ(got.type, AttributeValue::kObject | AttributeValue::kOwned);
        EXPECT_EQ(date->RefCount(), 3);
        ClearAttributeValue(got);
        EXPECT_EQ(date->RefCount(), 2);
        list->SetValue("d", Temp(MakeIntegerAttribute(1)), 0);
        EXPECT_EQ(date->RefCount(), 1) << "replacing releases the object";
        // Stored again so that the end of the scope, not a replacement, has to release it this
        // time.
        list->SetValue("e", Temp(MakeObjectAttribute(static_cast<IMediaDate*>(date))), 0);
        EXPECT_EQ(date->RefCount(), 2);
    }
    EXPECT_EQ(date->RefCount(), 1) << "destroying the list releases the object";
    // Gives back the reference from new. The date is held by a plain pointer so that its count can
    // be read after the list is gone.
    date->Release();
}

TEST(PreferenceStore, KeepsValuesBySectionAndKeyWithTheirType) {
    auto store = RefPtr<PreferenceStore>::Adopt(new PreferenceStore());
    store->WriteInt("S", "i", 42);
    store->WriteFloat("S", "f", 0.5);
    store->WriteText("S", "t", u"Tïtle");
    // The key "i" exists in both sections with different types, so a store that ignored the
    // section would fail the reads below.
    store->WriteText("T", "i", u"other section");
    int32_t i = 0;
    double f = 0;
    EXPECT_TRUE(store->ReadInt("S", "i", &i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(store->ReadFloat("S", "f", &f));
    EXPECT_EQ(f, 0.5);
    // Stops the test on null, because building a u16string from a null pointer is undefined.
    ASSERT_NE(store->ReadText("S", "t"), nullptr);
    EXPECT_EQ(std::u16string(store->ReadText("S", "t")), u"Tïtle");
    EXPECT_FALSE(store->ReadInt("T", "i", &i)) << "a text is not an integer";
    EXPECT_FALSE(store->ReadInt("S", "missing", &i));
    EXPECT_EQ(store->ReadText("S", "i"), nullptr);
    EXPECT_EQ(store->ReadText("missing", "t"), nullptr);
    EXPECT_EQ(i, 42) << "a missing key leaves the output alone";

    const auto entries = store->Entries();
    ASSERT_EQ(entries.size(), 4u);
    auto copy = RefPtr<PreferenceStore>::Adopt(new PreferenceStore());
    // Entries and Replace must carry the four values over without loss, types included.
    copy->Replace(entries);
    EXPECT_EQ(copy->Entries(), entries);
}

TEST(HostContext, MakesOneSharedStoreUnderBothIdentifiers) {
    auto context = RefPtr<HostContext>::Adopt(new HostContext());
    auto text = CreateHostObject<IPreferenceTextStore>(context.get(), kIPreferenceTextStoreId);
    auto plain = CreateHostObject<IPreferenceStore>(context.get(), kIPreferenceStoreId);
    ASSERT_TRUE(text);
    ASSERT_TRUE(plain);
    // Written through one interface and read through the other, which works only if both
    // identifiers lead to the same store.
    text->WriteInt("S", "k", 3);
    int32_t value = 0;
    EXPECT_TRUE(plain->ReadInt("S", "k", &value));
    EXPECT_EQ(value, 3);
    // Drops both outside references. The value survives only because the context keeps a reference
    // of its own.
    text.Reset();
    plain.Reset();
    EXPECT_TRUE(context->Preferences().ReadInt("S", "k", &value)) << "outlives the callers' references";
}

TEST(HostContext, MakesDatesThatAnswerBothInterfacesOnOneCount) {
    auto context = RefPtr<HostContext>::Adopt(new HostContext());
    auto date = CreateHostObject<IMediaDate>(context.get(), kIMediaDateId);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->SetYear(1999), kResultOk);
    EXPECT_EQ(date->SetMonth(1), kResultOk);
    EXPECT_EQ(date->SetDay(1), kResultOk);
    // Month 13 is refused with a result code.
    EXPECT_NE(date->SetMonth(13), kResultOk);
    auto fields = RefPtr<IMediaDateFields>::Query(date.get(), kIMediaDateFieldsId);
    ASSERT_TRUE(fields);
    int32_t year = 0;
    EXPECT_EQ(fields->GetYear(&year), kResultOk);
    EXPECT_EQ(year, 1999);
    auto back = RefPtr<IMediaDate>::Query(fields.get(), kIMediaDateId);
    // Going from one interface to the other and back must end at the pointer it began with.
    EXPECT_EQ(back.get(), date.get());
    // The references are date, fields and back, and this call makes the fourth. The Release below
    // takes it away again.
    EXPECT_EQ(date->AddRef(), 4) << "one count for both interfaces";
    date->Release();
}

TEST(HostContext, MakesTextObjectsThatWidenUtf8AndTakeOtherBytesOneByOne) {
    auto context = RefPtr<HostContext>::Adopt(new HostContext());
    auto text = CreateHostObject<IHostText>(context.get(), kIHostTextId);
    ASSERT_TRUE(text);
    const struct {
        const char* given;
        std::u16string expected;
    } cases[] = {
        {"plain", u"plain"},
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        {"Caf\xE9", u"Caf\u00E9"},  // not UTF-8: Latin-1 bytes as they stand
        {"", u""},
        {nullptr, u""},
    };
    for (const auto& c : cases) {
        const char16_t* wide = text->AssignText8(c.given);
        // Even a null input must give a valid pointer to an empty text, so callers need no null
        // test.
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::u16string(wide), c.expected) << (c.given ? c.given : "(null)");
    }
}

}  // namespace
