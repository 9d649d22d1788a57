#include "base/fuid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/identifiers.h"

namespace {

using Bytes = std::array<uint8_t, 16>;

Bytes BytesOf(const FUID& id) {
    Bytes bytes;
    std::memcpy(bytes.data(), id.Id().bytes, bytes.size());
    return bytes;
}

std::string RegistryText(const FUID& id) {
    char text[FUID::kRegistryTextSize];
    // Filled with 'x' so that a missing terminating zero is not hidden by a zero that happened to
    // be there. The buffer must hold 38 characters, that is 32 digits, four dashes and two braces,
    // plus the terminator.
    std::memset(text, 'x', sizeof text);
    id.ToRegistryText(text);
    return text;
}

std::string PlainText(const FUID& id) {
    char text[FUID::kPlainTextSize];
    std::memset(text, 'x', sizeof text);
    id.ToPlainText(text);
    return text;
}

const FUID kController(0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC);

// `bytes` is the expected storage. w1 is stored lowest byte first, w2 as two 16-bit halves each
// lowest byte first, and w3 and w4 highest byte first. So 0x01020304 becomes 04 03 02 01,
// 0x05060708 becomes 06 05 08 07, and 0x090A0B0C stays 09 0A 0B 0C.
struct WordCase {
    uint32_t w1, w2, w3, w4;
    Bytes bytes;
};

// Each word lands in its own bytes with its own byte order.
const WordCase kWordCases[] = {
    {0x0466B781,
     0xA08611D5,
     0xBECC00A0,
     0xC9A636BC,
     {0x81, 0xB7, 0x66, 0x04, 0x86, 0xA0, 0xD5, 0x11, 0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC}},
    {0x00000000, 0x00000000, 0xC0000000, 0x00000046, {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}},
    {0x01020304,
     0x05060708,
     0x090A0B0C,
     0x0D0E0F10,
     {0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}},
    {0xFFFFFFFF,
     0xFFFF0000,
     0x0000FFFF,
     0x80000001,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0x80, 0, 0, 0x01}},
};

TEST(FUIDWords, ConstructorAndSetWordsPlaceEachWordInItsBytesAndTheGettersReadThemBack) {
    for (const WordCase& c : kWordCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.w1 << " " << c.w2 << " " << c.w3 << " " << c.w4);
        const FUID constructed(c.w1, c.w2, c.w3, c.w4);
        EXPECT_EQ(BytesOf(constructed), c.bytes);

        // Begins with a different value, so a byte that SetWords fails to write shows up.
        FUID set(0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF);
        set.SetWords(c.w1, c.w2, c.w3, c.w4);
        EXPECT_EQ(BytesOf(set), c.bytes);

        EXPECT_EQ(constructed.GetWord1(), c.w1);
        EXPECT_EQ(constructed.GetWord2(), c.w2);
        EXPECT_EQ(constructed.GetWord3(), c.w3);
        EXPECT_EQ(constructed.GetWord4(), c.w4);
        // The outputs start at 0, so a word that GetWords leaves unwritten fails in the rows where
        // that word is not zero.
        uint32_t w1 = 0, w2 = 0, w3 = 0, w4 = 0;
        constructed.GetWords(w1, w2, w3, w4);
        EXPECT_EQ((std::array<uint32_t, 4>{w1, w2, w3, w4}), (std::array<uint32_t, 4>{c.w1, c.w2, c.w3, c.w4}));
    }
}

// A typo in one of the constants would make the module answer or ask for the wrong interface.
TEST(FUIDWords, EveryIdentifierConstantHasItsPublishedTextForm) {
    struct Known {
        InterfaceId id;
        const char* text;
    };
    const Known known[] = {
        {kIUnknownBaseId, "{00000000-0000-0000-C000-000000000046}"},
        {kIChangeReceiverId, "{F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E}"},
        {kIPluginFactoryId, "{7A4D811C-5211-4A1F-AED9-D2EE0B43BF9F}"},
        {kIPluginFactory2Id, "{0007B650-F24B-4C0B-A464-EDB9F00B2ABB}"},
        {kIPluginFactory3Id, "{4555A2AB-C123-4E57-9B12-291036878931}"},
        {kIComponentBaseId, "{22888DDB-156E-45AE-8358-B34808190625}"},
        {kIAudioFileHandlerId, "{64328F78-B6AB-4DDE-AB7A-DC8831E65A1B}"},
        {kIHandlerExtrasId, "{12BCD07B-7C69-4336-B7DA-77C3444A0CD0}"},
        {kIAudioFileReaderId, "{F79F96F0-063F-42E0-A07B-2B5AD5079134}"},
        {kIAudioFileWriterId, "{B62E97AA-E661-46FA-84F4-69C0B78934F8}"},
        {kIEncoderSettingsId, "{14FF54EC-9232-4F54-0889-374FD3C021D0}"},
        {kIViewFactoryId, "{53D29FE8-ED00-400B-9E6D-4DD80444B116}"},
        {kIParameterControllerId, "{0466B781-A086-11D5-BECC-00A0C9A636BC}"},
        {kIHostContextId, "{EEC89683-80DB-4336-9177-273E138A763B}"},
        {kIHostTextId, "{43634416-41C1-4C3B-8559-3DE8AA53E652}"},
        {kIUIServiceId, "{83424C65-EFD3-4800-BD10-8C370499F9D4}"},
        {kIPreferenceStoreId, "{14960B00-A154-11D5-BECC-00A0C9A636BC}"},
        {kIPreferenceTextStoreId, "{1464F3B4-08D6-4A65-AFB8-066A898649A4}"},
        {kIMediaDateId, "{7B671324-7727-4BAC-B478-4F83ADA71F13}"},
        {kIMediaDateFieldsId, "{4EB6B471-2075-4DB3-B073-4209EC3F24C1}"},
        {kIParameterOptionsId, "{F9EAE1EF-6373-4416-8560-41B38BF8BB15}"},
        {kIParameterEntriesId, "{D96D547F-A0C4-4C71-B629-32490B911ACD}"},
        {kToggleParameterClassId, "{D2D767F5-A3B7-4B44-8A8A-83FD04C1B489}"},
        {kIntegerParameterClassId, "{037B1E33-F364-4539-92F2-09B82602C80B}"},
        {kTextParameterClassId, "{96512EB9-2DE8-4960-B268-4A131CF7C5F8}"},
        {kListParameterClassId, "{5730772A-32DA-4950-BD57-EC7C821EDC4E}"},
        {kMP3FileHandlerClassId, "{BA89694A-489C-4E4D-8300-1D7AEA93B674}"},
    };
    // Each constant goes through the registry writer. A single failing row points to its constant,
    // while failures in every row point to the writer.
    for (const Known& k : known) EXPECT_EQ(RegistryText(FUID(k.id)), k.text);
}

TEST(FUIDText, BothFormsOfAnIdentifierAreItsDigitsAndParseBackToTheSameBytes) {
    // Fixed texts are compared first, because a round trip alone would not notice a writer and a
    // parser that share the same wrong order. The digits follow the words, not the storage: bytes
    // 81 B7 66 04 are written as 0466B781.
    EXPECT_EQ(PlainText(kController), "0466B781A08611D5BECC00A0C9A636BC");
    EXPECT_EQ(RegistryText(kController), "{0466B781-A086-11D5-BECC-00A0C9A636BC}");

    for (const WordCase& c : kWordCases) {
        const FUID original(c.w1, c.w2, c.w3, c.w4);
        FUID fromPlain, fromRegistry;
        EXPECT_TRUE(fromPlain.FromPlainText(PlainText(original).c_str()));
        EXPECT_TRUE(fromRegistry.FromRegistryText(RegistryText(original).c_str()));
        EXPECT_EQ(BytesOf(fromPlain), c.bytes);
        EXPECT_EQ(BytesOf(fromRegistry), c.bytes);
    }
}

// Has no expectation to check: the test passes if both calls return without writing through the
// null pointer.
TEST(FUIDText, WritersLeaveANullBufferAlone) {
    kController.ToPlainText(nullptr);
    kController.ToRegistryText(nullptr);
}

TEST(FUIDText, ParsersRefuseTextsOfTheWrongLengthAndLeaveTheIdentifierUnchanged) {
    const std::string plain = "0466B781A08611D5BECC00A0C9A636BC";
    const std::string registry = "{0466B781-A086-11D5-BECC-00A0C9A636BC}";
    // The plain form has exactly 32 characters; these have 0, 31, 33 and 64.
    const std::string plainWrong[] = {"", plain.substr(0, 31), plain + "0", plain + plain};
    // The registry form has exactly 38 characters; these have 0, 37 and 39, and the last is a
    // valid plain text of 32, which this parser must not accept.
    const std::string registryWrong[] = {"", registry.substr(0, 37), registry + "}", plain};
    const FUID before(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10);

    // One identifier goes through all the refused calls and is compared once at the end, so a
    // partial write by one of them is caught there.
    FUID id = before;
    EXPECT_FALSE(id.FromPlainText(nullptr));
    EXPECT_FALSE(id.FromRegistryText(nullptr));
    for (const std::string& text : plainWrong) EXPECT_FALSE(id.FromPlainText(text.c_str())) << text;
    for (const std::string& text : registryWrong) EXPECT_FALSE(id.FromRegistryText(text.c_str())) << text;
    EXPECT_EQ(id, before);
}

TEST(FUIDText, ParsersReadDigitsUpToTheFirstNonDigitOfEachField) {
    struct Case {
        const char* text;
        bool registry;
        Bytes bytes;
    };
    const Case cases[] = {
        // Lower-case digits are digits too.
        {"0466b781a08611d5becc00a0c9a636bc",
         false,
         {0x81, 0xB7, 0x66, 0x04, 0x86, 0xA0, 0xD5, 0x11, 0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC}},
        // A field stops at its first non-digit; a pair without a digit is 0; a pair "5Z" is 5.
        {"0466B78ZA0Z611D5ZZCC5ZA0C9A636BC",
         false,
         {0x78, 0x6B, 0x46, 0x00, 0xA0, 0x00, 0xD5, 0x11, 0x00, 0xCC, 0x05, 0xA0, 0xC9, 0xA6, 0x36, 0xBC}},
        {"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", false, {}},
        // Braces and dashes are not looked at.
        {"x0466B781_A086_11D5_BECC_00A0C9A636BCx",
         true,
         {0x81, 0xB7, 0x66, 0x04, 0x86, 0xA0, 0xD5, 0x11, 0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC}},
        {"{0466B781-A086-11D5-BECC-00A0C9A636Bz}",
         true,
         {0x81, 0xB7, 0x66, 0x04, 0x86, 0xA0, 0xD5, 0x11, 0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0x0B}},
    };
    for (const Case& c : cases) {
        FUID id(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
        EXPECT_TRUE(c.registry ? id.FromRegistryText(c.text) : id.FromPlainText(c.text)) << c.text;
        EXPECT_EQ(BytesOf(id), c.bytes) << c.text;
    }
}

TEST(FUIDValue, OnlyTheAllZeroIdentifierIsInvalid) {
    EXPECT_FALSE(FUID().IsValid());
    // Sets one byte at a time, so a check that skips one of the sixteen positions fails for
    // exactly that byte.
    for (int byte = 0; byte < 16; ++byte) {
        InterfaceId raw{};
        raw.bytes[byte] = 1;
        EXPECT_TRUE(FUID(raw).IsValid()) << "byte " << byte;
    }
}

TEST(FUIDValue, GenerateGivesFreshRandomUuids) {
    FUID first, second;
    ASSERT_TRUE(first.Generate());
    ASSERT_TRUE(second.Generate());
    EXPECT_TRUE(first.IsValid());
    // Two random identifiers could be equal in principle, but with 122 random bits the chance is
    // negligible.
    EXPECT_FALSE(first == second);
    for (const FUID* id : {&first, &second}) {
        const Bytes bytes = BytesOf(*id);
        // The third group is stored lowest byte first, so its leading digit is in byte 7 and not
        // in byte 6.
        EXPECT_EQ(bytes[7] >> 4, 4) << "version 4 in the high nibble of the third group";
        // The fourth group is stored in reading order, so its leading bits are in byte 8.
        EXPECT_EQ(bytes[8] & 0xC0, 0x80) << "variant bits 10";
    }
}

TEST(FUIDPrint, EachStyleHasItsDeclarationForm) {
    struct Case {
        int32_t style;
        const char* text;
    };
    // Styles 0 to 2 each have a form of their own. The values 7 and -1 show that numbers outside 0
    // to 3, negative ones included, get the same form as 3.
    const Case cases[] = {
        {0, "INLINE_UID (0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC)"},
        {1, "DECLARE_UID (0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC)"},
        {2, "FUID (0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC)"},
        {3, "DECLARE_CLASS_IID (Interface, 0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC)"},
        {7, "DECLARE_CLASS_IID (Interface, 0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC)"},
        {-1, "DECLARE_CLASS_IID (Interface, 0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC)"},
    };
    for (const Case& c : cases) {
        char buffer[128];
        kController.Print(c.style, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text) << "style " << c.style;
    }
}

TEST(FUIDPrint, ASmallBufferGetsTheCutTextTerminatedAndNothingBeyond) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // A size of 8 leaves room for seven characters, "FUID (0", and the terminating zero at index
    // 7. Index 8 must keep its 'x'.
    kController.Print(2, buffer, 8);
    EXPECT_STREQ(buffer, "FUID (0");
    EXPECT_EQ(buffer[8], 'x');

    // With a size of 1 only the terminating zero fits.
    kController.Print(2, buffer, 1);
    EXPECT_STREQ(buffer, "");
}

#ifndef _WIN32  // on Windows the text goes to the system's debugger channel, which a test cannot read back
TEST(FUIDPrint, WithoutABufferTheTextGoesToTheDebuggerOutputWithANewline) {
    ::setenv("MP3HANDLER_DEBUG", "1", 1);
    // Known contents, so the check after the loop can show that a size of 0 leaves the buffer
    // untouched.
    char buffer[4] = "abc";
    // Covers both ways of giving no buffer: a real pointer with size 0, and a null pointer with
    // size 4.
    for (int32_t size : {0, 4}) {
        // Capturing has to start before Print and ends when the captured text is fetched, so each
        // round sees only its own output.
        testing::internal::CaptureStderr();
        kController.Print(2, size == 0 ? buffer : nullptr, size);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "FUID (0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC)\n");
    }
    EXPECT_STREQ(buffer, "abc");
    ::unsetenv("MP3HANDLER_DEBUG");

    // The variable was set a moment ago and is now removed, so the silence also shows that Print
    // does not hold on to the earlier setting.
    testing::internal::CaptureStderr();
    kController.Print(0, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "silent unless asked for";
}
#endif

}  // namespace
