/*
 * Checks how a TextValue takes over attributes of different types and lends its text back out. One
 * value goes through all the assignments, so each of them also has to replace what the last one
 * left.
 */
#include "host/text_attribute.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The marker for the other width makes a comparison fail when the text is right but its width is
// not.
std::u16string Wide(TextValue& value) { return value.IsWide() ? std::u16string(value.GetText16()) : u"<8-bit>"; }
std::string Narrow(TextValue& value) { return value.IsWide() ? "<wide>" : std::string(value.GetText8()); }

TEST(TextAttribute, TakesNumbersAndTextsAndRefusesObjects) {
    TextValue value;
    EXPECT_TRUE(AssignAttributeValue(value, MakeIntegerAttribute(128)));
    EXPECT_EQ(Wide(value), u"128");
    EXPECT_TRUE(AssignAttributeValue(value, MakeFloatAttribute(0.1)));
    EXPECT_EQ(Wide(value), u"0.1");
    EXPECT_TRUE(AssignAttributeValue(value, MakeText8Attribute("eight")));
    EXPECT_EQ(Narrow(value), "eight");
    EXPECT_FALSE(AssignAttributeValue(value, MakeObjectAttribute(nullptr)));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(value.IsWide()) << "emptied, keeping its width";
    AttributeValue owned = MakeText16Attribute(u"sixteen");
    owned.type |= AttributeValue::kOwned;
    EXPECT_TRUE(AssignAttributeValue(value, owned)) << "the owned bit does not matter";
    EXPECT_EQ(Wide(value), u"sixteen");

    AttributeValue out = MakeEmptyAttribute();
    ToAttributeValue(value, out);
    EXPECT_EQ(out.type, AttributeValue::kText16);
    // The pointers are equal, so value must outlive out and stay unchanged while out is in use.
    EXPECT_EQ(out.text16, value.GetBuffer()) << "borrowed, not copied";
    TextValue empty;
    ToAttributeValue(empty, out);
    ASSERT_NE(out.text16, nullptr) << "receivers get an empty text, never a null one";
    EXPECT_EQ(out.text16[0], 0);
}

}  // namespace
