/*
 * Pins down what a host sees of the plugin factory: the bytes of its records, the pointers and
 * reference counts it hands out, and its result codes. The record tests overwrite a record with
 * 0xCC, let the factory fill it and compare it with bytes laid out by offset. Tests of the
 * module's own factory share one instance through AcquirePluginFactory and assert exact reference
 * counts, so a reference leaked by one test would upset later ones. The registration tests build a
 * private empty factory instead and add classes whose creator receives a Census, which records how
 * many objects were made and how many still live.
 */
#include "module/plugin_factory.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

#include "base/bounded_copy.h"
#include "base/fobject.h"
#include "base/identifiers.h"
#include "base/ref_ptr.h"
#include "module/factory_singleton.h"
#include "module/module_class.h"
#include "module/module_lifetime.h"
#include "tests/module/record_bytes.h"

namespace {

// The id as it lies in memory: the first word is stored low byte first (0xBA89694A gives 4A 69 89
// BA), the second as two halves each low byte first (0x489C4E4D gives 9C 48 4D 4E), and the last
// eight bytes in reading order.
const std::vector<uint8_t> kClassIdBytes = {0x4A, 0x69, 0x89, 0xBA, 0x9C, 0x48, 0x4D, 0x4E,
                                            0x83, 0x00, 0x1D, 0x7A, 0xEA, 0x93, 0xB6, 0x74};

// Adopt takes over the reference that the acquire call already counted, without adding one, so a
// count of 1 is the baseline in the tests below. The downcast holds because the module's factory
// object is a PluginFactory.
RefPtr<PluginFactory> ModuleFactory() {
    return RefPtr<PluginFactory>::Adopt(static_cast<PluginFactory*>(AcquirePluginFactory()));
}

TEST(FactoryRecords, TheFactoryRecordIsByteForByteTheModulesOwn) {
    auto factory = ModuleFactory();
    FactoryRecord record;
    // Bytes the factory leaves alone stay 0xCC and then differ from the zeros RecordBytes starts
    // with, so the unused tail of each text field must be cleared too.
    Scribble(record);
    ASSERT_EQ(factory->GetFactoryRecord(&record), kResultOk);
    // The fields take 64, 256, 128 and 4 bytes, which puts them at 0, 64, 320 and 448 and makes
    // 452 in total.
    const auto expected = RecordBytes(452)
                              .Text8(0, "Valdoreth Media Technologies")
                              .Text8(64, "http:")
                              .Text8(320, ModuleFactoryRecord().email)
                              .Int32(448, 16);
    EXPECT_EQ(BytesOf(record), expected.Bytes());
    // The expected bytes took the address from the module's own record, so an empty one would have
    // matched; these two checks rule that out.
    EXPECT_GT(std::strlen(record.email), 0u);
    EXPECT_NE(std::strchr(record.email, '@'), nullptr);
    EXPECT_EQ(factory->GetFactoryRecord(nullptr), kResultOk) << "a null record is ignored";
}

TEST(FactoryRecords, TheClassIsDescribedInAllThreeRecordFormsByteForByte) {
    auto factory = ModuleFactory();
    ASSERT_EQ(factory->GetClassCount(), 1);

    ClassRecord record;
    Scribble(record);
    ASSERT_EQ(factory->GetClassRecord(0, &record), kResultOk);
    // 16 bytes of id, 4 of cardinality, 32 of category and 64 of name make 116. Numbers are
    // little-endian, so 0x7FFFFFFF is stored as FF FF FF 7F.
    const auto expected = RecordBytes(116)
                              .Raw(0, kClassIdBytes)
                              .Int32(16, 0x7FFFFFFF)
                              .Text8(20, "AudioFileHandler")
                              .Text8(52, "MPEG 1 Layer 3 (Harwendale)");
    EXPECT_EQ(BytesOf(record), expected.Bytes());

    ClassRecordEx recordEx;
    Scribble(recordEx);
    ASSERT_EQ(factory->GetClassRecordEx(0, &recordEx), kResultOk);
    // The first 116 bytes repeat the short form. Nothing is set at 120 (subcategories) or 248
    // (vendor), so both fields are expected to be all zeros.
    const auto expectedEx = RecordBytes(440)
                                .Raw(0, kClassIdBytes)
                                .Int32(16, 0x7FFFFFFF)
                                .Text8(20, "AudioFileHandler")
                                .Text8(52, "MPEG 1 Layer 3 (Harwendale)")
                                .Int32(116, 30)
                                .Text8(312, "2.5.0.164")
                                .Text8(376, "1.0");
    EXPECT_EQ(BytesOf(recordEx), expectedEx.Bytes());

    ClassRecordWide recordWide;
    Scribble(recordWide);
    ASSERT_EQ(factory->GetClassRecordWide(0, &recordWide), kResultOk);
    // Name, vendor and the two versions double to 128 bytes as 16-bit text, while category and
    // subcategories stay 8-bit. The name therefore runs from 52 to 180, where the flags follow.
    const auto expectedWide = RecordBytes(696)
                                  .Raw(0, kClassIdBytes)
                                  .Int32(16, 0x7FFFFFFF)
                                  .Text8(20, "AudioFileHandler")
                                  .Text16(52, "MPEG 1 Layer 3 (Harwendale)")
                                  .Int32(180, 30)
                                  .Text16(440, "2.5.0.164")
                                  .Text16(568, "1.0");
    EXPECT_EQ(BytesOf(recordWide), expectedWide.Bytes());
}

TEST(FactoryRecords, ABadIndexOrANullRecordIsRefusedAndNothingIsCopied) {
    auto factory = ModuleFactory();
    // With one class registered, 1 is the first index past the end. The negative and extreme
    // values would expose a bounds check that tests one side or wraps in a sign conversion.
    for (int32_t index : {-1, 1, 2, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        ClassRecord record;
        ClassRecordEx recordEx;
        ClassRecordWide recordWide;
        Scribble(record);
        Scribble(recordEx);
        Scribble(recordWide);
        EXPECT_EQ(factory->GetClassRecord(index, &record), kInvalidArgument);
        EXPECT_EQ(factory->GetClassRecordEx(index, &recordEx), kInvalidArgument);
        EXPECT_EQ(factory->GetClassRecordWide(index, &recordWide), kInvalidArgument);
        // Still 0xCC throughout: a refused call must not even clear the record.
        EXPECT_EQ(BytesOf(record), std::vector<uint8_t>(sizeof record, 0xCC));
        EXPECT_EQ(BytesOf(recordEx), std::vector<uint8_t>(sizeof recordEx, 0xCC));
        EXPECT_EQ(BytesOf(recordWide), std::vector<uint8_t>(sizeof recordWide, 0xCC));
    }
    // Index 0 is valid here, so the null pointer alone causes the refusal, unlike
    // GetFactoryRecord, which accepts null.
    EXPECT_EQ(factory->GetClassRecord(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->GetClassRecordEx(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->GetClassRecordWide(0, nullptr), kInvalidArgument);
}

TEST(FactoryRecords, WidenedTextsFillTheirFieldsAndNeverRunPastThem) {
    // Texts as long as their fields are not terminated inside them.
    const std::string category(32, 'c'), subCategories(128, 's'), name(64, 'n'), vendor(64, 'v'), version(64, '9');
    ClassRecordEx record{};
    BoundedCopy(record.category, category.c_str());
    BoundedCopy(record.subCategories, subCategories.c_str());
    BoundedCopy(record.name, name.c_str());
    BoundedCopy(record.vendor, vendor.c_str());
    BoundedCopy(record.version, version.c_str());
    BoundedCopy(record.sdkVersion, "1\xE9");  // a byte above 0x7F widens to its own value, not sign-extended
    // Four different bytes, stored as 04 03 02 01, make a swapped or overwritten byte visible. The
    // name's 64 units end exactly where these flags begin.
    record.classFlags = 0x01020304;
    record.cardinality = -5;

    const ClassRecordWide wide = MakeWideRecord(record);
    // -5 becomes 0xFFFFFFFB, stored as FB FF FF FF. The class id was left zeroed and so needs no
    // entry.
    const auto expected = RecordBytes(696)
                              .Int32(16, static_cast<uint32_t>(-5))
                              .Text8(20, category)
                              .Text16(52, name)
                              .Int32(180, 0x01020304)
                              .Text8(184, subCategories)
                              .Text16(312, vendor)
                              .Text16(440, version)
                              .Text16(568, "1\xE9");
    EXPECT_EQ(BytesOf(wide), expected.Bytes());
}

TEST(FactoryQuery, AnswersTheThreeFactoryVersionsAndTheBaseWithItself) {
    auto factory = ModuleFactory();
    for (const InterfaceId& id : {kIPluginFactoryId, kIPluginFactory2Id, kIPluginFactory3Id, kIUnknownBaseId}) {
        void* out = nullptr;
        EXPECT_EQ(factory->QueryInterface(id, &out), kResultOk);
        // A void pointer carries no type, so the address must be exactly that of the
        // IPluginFactory part for the caller's cast to work.
        EXPECT_EQ(out, static_cast<IPluginFactory*>(factory.get()));
        EXPECT_EQ(factory->Release(), 1) << "the query added one reference";
    }
    for (const InterfaceId& id : {InterfaceId{}, kIAudioFileHandlerId, kMP3FileHandlerClassId, kIChangeReceiverId}) {
        // Starts non-null so that the check below proves the failed query cleared it.
        void* out = factory.get();
        EXPECT_EQ(factory->QueryInterface(id, &out), kNoInterface);
        EXPECT_EQ(out, nullptr);
    }
    // A count of 2 here also shows that the four refused queries added no reference.
    EXPECT_EQ(factory->AddRef(), 2);
    EXPECT_EQ(factory->Release(), 1);
}

TEST(FactoryQuery, TheReservedOperationIsNotImplemented) {
    auto factory = ModuleFactory();
    int anything = 0;
    EXPECT_EQ(factory->ReservedOperation(nullptr), kNotImplemented);
    EXPECT_EQ(factory->ReservedOperation(&anything), kNotImplemented);
}

TEST(FactoryCreation, MakesAHandlerHoldingOneReferenceForTheCaller) {
    auto factory = ModuleFactory();
    // secondTable marks the interface whose pointer lies at another address inside the handler
    // than the IAudioFileHandler one.
    struct Case {
        InterfaceId id;
        bool secondTable;
    };
    for (const Case& c : {Case{kIUnknownBaseId, false}, Case{kIComponentBaseId, false},
                          Case{kIAudioFileHandlerId, false}, Case{kIHandlerExtrasId, true}}) {
        void* out = nullptr;
        ASSERT_EQ(factory->CreateObject(kMP3FileHandlerClassId, c.id, &out), kResultOk);
        ASSERT_NE(out, nullptr);
        // Valid for each id in the list because these interfaces begin with the IUnknownBase
        // methods, whichever part of the object the pointer addresses.
        auto* object = static_cast<IUnknownBase*>(out);
        // The creator's own reference has been given back by now and the query's remains, so one
        // more makes 2.
        EXPECT_EQ(object->AddRef(), 2);
        EXPECT_EQ(object->Release(), 1);
        void* first = nullptr;
        ASSERT_EQ(object->QueryInterface(kIAudioFileHandlerId, &first), kResultOk);
        // Asking through either part must lead back to the same IAudioFileHandler address; it
        // equals the created pointer except for the extras interface.
        EXPECT_EQ(first != out, c.secondTable);
        static_cast<IUnknownBase*>(first)->Release();
        EXPECT_EQ(object->Release(), 0);
    }
}

TEST(FactoryCreation, AnUnknownClassOrInterfaceGivesNullAndNoInterface) {
    auto factory = ModuleFactory();
    // The last id differs from the module's class in its final byte alone, 75 instead of 74, so
    // the comparison has to cover all 16 bytes.
    const InterfaceId classes[] = {InterfaceId{}, kIAudioFileHandlerId,
                                   FUID(0xBA89694A, 0x489C4E4D, 0x83001D7A, 0xEA93B675).Id()};
    for (const InterfaceId& classId : classes) {
        void* out = factory.get();
        EXPECT_EQ(factory->CreateObject(classId, kIUnknownBaseId, &out), kNoInterface);
        EXPECT_EQ(out, nullptr);
    }
    for (const InterfaceId& id : {kIPluginFactoryId, kIAudioFileReaderId, kIChangeReceiverId}) {
        void* out = factory.get();
        EXPECT_EQ(factory->CreateObject(kMP3FileHandlerClassId, id, &out), kNoInterface);
        EXPECT_EQ(out, nullptr);
    }
    // Class and interface are both valid, so the missing output pointer decides the result.
    EXPECT_EQ(factory->CreateObject(kMP3FileHandlerClassId, kIUnknownBaseId, nullptr), kInvalidArgument);
}

// Objects of registered test classes, counting how many are alive.
struct Census {
    // alive follows constructors and destructors while made only grows, so made 1 with alive 0
    // means an object was built and destroyed again.
    int alive = 0;
    int made = 0;
};

// Keeps a reference to its census, so the census must outlive the probe. The FObject base supplies
// the reference counting.
class Probe final : public FObject {
public:
    explicit Probe(Census& census) : census_(census) { ++census_.alive; }
    ~Probe() override { --census_.alive; }

private:
    Census& census_;
};

// The context arrives untyped, so MakeProbe must be registered with a Census pointer. The object
// starts with one reference, which CreateObject gives back after its query.
IUnknownBase* MakeProbe(void* context) {
    auto& census = *static_cast<Census*>(context);
    ++census.made;
    return new Probe(census);
}

IUnknownBase* MakeNothing(void*) { return nullptr; }

constexpr uint32_t kTestClassCount = 25;  // past two growth steps of the class array

// The array is built on first use and lives until the process ends, so pointers passed to AddClass
// stay valid. A number of 25 or more makes at() throw.
const ClassRecordEx& TestClassRecord(uint32_t number) {
    static const auto records = [] {
        std::array<ClassRecordEx, kTestClassCount> all{};
        for (uint32_t i = 0; i < kTestClassCount; ++i) {
            // The number goes into the first and the last word, so ids differ at both ends: 3
            // gives 0x7E570003, 0, 0, 3.
            all[i].classId = FUID(0x7E570000 + i, 0, 0, i).Id();
            BoundedCopy(all[i].category, "Test");
            BoundedCopy(all[i].name, ("class " + std::to_string(i)).c_str());
        }
        return all;
    }();
    return records.at(number);
}

RefPtr<PluginFactory> EmptyFactory() { return RefPtr<PluginFactory>::Adopt(new PluginFactory(FactoryRecord{})); }

TEST(FactoryCreation, AnObjectThatDoesNotAnswerIsDestroyedByTheCreationRelease) {
    auto factory = EmptyFactory();
    Census census;
    ASSERT_TRUE(factory->AddClass(&TestClassRecord(1), &MakeProbe, &census));

    void* out = factory.get();
    // A probe does not offer this interface. The query adds no reference, so giving back the
    // creation reference takes the count from 1 to 0 and destroys the object.
    EXPECT_EQ(factory->CreateObject(TestClassRecord(1).classId, kIAudioFileHandlerId, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(census.made, 1);
    EXPECT_EQ(census.alive, 0);

    // FObject does answer this id: the count goes from 1 to 2 with the query and back to 1 with
    // the creation release.
    ASSERT_EQ(factory->CreateObject(TestClassRecord(1).classId, kIChangeReceiverId, &out), kResultOk);
    EXPECT_EQ(census.alive, 1);
    EXPECT_EQ(static_cast<IUnknownBase*>(out)->Release(), 0) << "the caller held the only reference";
    EXPECT_EQ(census.alive, 0);
}

TEST(FactoryCreation, ACreatorThatGivesNothingMeansNoInterface) {
    auto factory = EmptyFactory();
    // A null context is fine because MakeNothing ignores it.
    ASSERT_TRUE(factory->AddClass(&TestClassRecord(1), &MakeNothing, nullptr));
    void* out = factory.get();
    EXPECT_EQ(factory->CreateObject(TestClassRecord(1).classId, kIUnknownBaseId, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
}

TEST(FactoryRegistration, NullRecordOrCreatorIsRefused) {
    auto factory = EmptyFactory();
    Census census;
    EXPECT_FALSE(factory->AddClass(nullptr, &MakeProbe, &census));
    EXPECT_FALSE(factory->AddClass(&TestClassRecord(1), nullptr, &census));
    // A refused registration must leave no half-filled entry behind, neither counted nor found by
    // id.
    EXPECT_EQ(factory->GetClassCount(), 0);
    void* out = factory.get();
    EXPECT_EQ(factory->CreateObject(TestClassRecord(1).classId, kIUnknownBaseId, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
}

TEST(FactoryRegistration, TheArrayGrowsKeepingEveryEntryAndItsContext) {
    auto factory = EmptyFactory();
    constexpr uint32_t kClassCount = kTestClassCount;
    // One census per class, so a context attached to the wrong entry after the array grew would
    // show in the counts.
    Census census[kClassCount];
    for (uint32_t i = 0; i < kClassCount; ++i)
        ASSERT_TRUE(factory->AddClass(&TestClassRecord(i), &MakeProbe, &census[i]));
    ASSERT_EQ(factory->GetClassCount(), static_cast<int32_t>(kClassCount));

    for (uint32_t i = 0; i < kClassCount; ++i) {
        ClassRecordEx record;
        ASSERT_EQ(factory->GetClassRecordEx(static_cast<int32_t>(i), &record), kResultOk);
        EXPECT_EQ(BytesOf(record), BytesOf(TestClassRecord(i)));
        void* out = nullptr;
        ASSERT_EQ(factory->CreateObject(TestClassRecord(i).classId, kIUnknownBaseId, &out), kResultOk);
        static_cast<IUnknownBase*>(out)->Release();
        EXPECT_EQ(census[i].made, 1) << "class " << i << " was made with its own context";
    }
}

TEST(FactoryRegistration, TheFirstRegisteredClassOfAnIdIsTheOneMade) {
    auto factory = EmptyFactory();
    Census first, second;
    ASSERT_TRUE(factory->AddClass(&TestClassRecord(1), &MakeProbe, &first));
    // A duplicate id is accepted, but creation takes the earliest match, so the second entry is
    // not reached by id.
    ASSERT_TRUE(factory->AddClass(&TestClassRecord(1), &MakeProbe, &second));
    void* out = nullptr;
    ASSERT_EQ(factory->CreateObject(TestClassRecord(1).classId, kIUnknownBaseId, &out), kResultOk);
    static_cast<IUnknownBase*>(out)->Release();
    EXPECT_EQ(first.made, 1);
    EXPECT_EQ(second.made, 0);
}

TEST(FactorySingleton, IsSharedWhileReferencedAndRebuiltWithOneClassAfterwards) {
    IPluginFactory* first = AcquirePluginFactory();
    IPluginFactory* second = AcquirePluginFactory();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Two acquisitions gave 2 and this call makes 3; the three releases below bring it to 0, after
    // which the pointers must not be used.
    EXPECT_EQ(first->AddRef(), 3) << "two callers hold it";
    EXPECT_EQ(first->Release(), 2);
    EXPECT_EQ(second->Release(), 1);
    EXPECT_EQ(first->Release(), 0);

    IPluginFactory* rebuilt = AcquirePluginFactory();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->GetClassCount(), 1);
    // The count proves this is a fresh instance; an address comparison would not, since the
    // allocator may reuse the old memory.
    EXPECT_EQ(rebuilt->AddRef(), 2) << "a new factory, held only by this caller";
    rebuilt->Release();
    EXPECT_EQ(rebuilt->Release(), 0);
}

TEST(ModuleLifetime, NestedPairsBalanceAndAnUnmatchedExitFails) {
    struct Step {
        bool init;
        bool result;
    };
    // The counter belongs to the module and outlasts the test, so the steps must start and end
    // balanced: from 0 it runs -1, 0, 1, 2, 1, 0, -1, 0. Entering succeeds even from below zero.
    const Step steps[] = {
        {false, false},                 // unmatched: the counter goes negative
        {true, true},                   // back to 0
        {true, true},   {true, true},   // nested
        {false, true},  {false, true},  // the outermost exit runs the hook
        {false, false}, {true, true},   // unmatched again, then balanced
    };
    int i = 0;
    for (const Step& step : steps) EXPECT_EQ(step.init ? InitModule() : ExitModule(), step.result) << "step " << i++;
}

}  // namespace
