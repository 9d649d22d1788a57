#include "base/fobject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/identifiers.h"

namespace {

// Counts the destructions of a derived object, as ID3Tag derives: only its destructor is its own.
struct Lifetime {
    // Kept outside the object so that it can still be read after the object has deleted itself.
    int destructorRuns = 0;
};

class Derived final : public FObject {
public:
    explicit Derived(Lifetime& lifetime) : lifetime_(lifetime) {}
    ~Derived() override { ++lifetime_.destructorRuns; }

private:
    Lifetime& lifetime_;
};

// Records what reaches ChangeSignalled, to see which path a signal took.
class Signalled final : public FObject {
public:
    void ChangeSignalled(int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

// Calls slot `slot` of `object`'s table as the host would: a plain function taking the object first.
template <class Result, class... Args>
Result CallSlot(void* object, int slot, Args... args) {
    // Reads the table's address from the start of the object, so `object` must be the IUnknownBase
    // address; callers convert to that type before the pointer becomes void*.
    void** table = *static_cast<void***>(object);
    // Nothing checks Result and Args against the function in the slot, so callers must spell out
    // the exact types. The object goes first, in the place of `this`.
    return reinterpret_cast<Result (*)(void*, Args...)>(table[slot])(object, args...);
}

// Changes a single bit in the last byte, so a comparison that stops before byte 15 would wrongly
// accept the result.
InterfaceId FlippedLastBit(const InterfaceId& id) {
    InterfaceId other = id;
    other.bytes[15] ^= 1;
    return other;
}

TEST(FObjectQuery, AnswersItsThreeIdentifiersWithItselfAndOneMoreReference) {
    // An invalid identity would be all zeros, an identifier that the next test expects to be
    // refused.
    ASSERT_TRUE(ModuleIdentity().IsValid());
    for (const InterfaceId& id : {kIUnknownBaseId, kIChangeReceiverId, ModuleIdentity().Id()}) {
        Lifetime lifetime;
        auto* object = new Derived(lifetime);
        void* out = nullptr;
        // A new object starts with one reference and the successful query adds the second, so it
        // takes two releases to destroy it.
        EXPECT_EQ(object->QueryInterface(id, &out), kResultOk);
        EXPECT_EQ(out, static_cast<void*>(object));
        EXPECT_EQ(object->RefCount(), 2);
        EXPECT_EQ(object->Release(), 1);
        EXPECT_EQ(object->Release(), 0);
        EXPECT_EQ(lifetime.destructorRuns, 1);
    }
}

TEST(FObjectQuery, RefusesEverythingElseWithNullAndNoReference) {
    const InterfaceId refused[] = {
        InterfaceId{},
        kIPluginFactoryId,
        kIAudioFileHandlerId,
        kMP3FileHandlerClassId,
        FlippedLastBit(kIUnknownBaseId),
        FlippedLastBit(kIChangeReceiverId),
        FlippedLastBit(ModuleIdentity().Id()),
    };
    Lifetime lifetime;
    auto* object = new Derived(lifetime);
    for (const InterfaceId& id : refused) {
        void* out = object;
        EXPECT_EQ(object->QueryInterface(id, &out), kNoInterface);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(object->RefCount(), 1);
    }
    EXPECT_EQ(object->QueryInterface(kIUnknownBaseId, nullptr), kNoInterface) << "no place for the reference";
    EXPECT_EQ(object->RefCount(), 1);
    object->Release();
}

TEST(FObjectCount, CountsUpAndDownAndDestroysTheDerivedObjectAtZero) {
    Lifetime lifetime;
    auto* object = new Derived(lifetime);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(lifetime.destructorRuns, 0);
    // At 0 the object has deleted itself; from here on only `lifetime` may be read.
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(lifetime.destructorRuns, 1);
}

// A reference taken and dropped while the object is being destroyed must not destroy it again.
class Reentrant final : public FObject {
public:
    explicit Reentrant(std::vector<int32_t>& seen) : seen_(seen) {}
    ~Reentrant() override {
        // During destruction the count stands at -1000, so this pair gives -999 and then -1000.
        // Had it stayed at 0, the pair would go to 1 and back to 0, and Release would start a
        // second deletion.
        seen_.push_back(AddRef());
        seen_.push_back(Release());
    }

private:
    std::vector<int32_t>& seen_;
};

TEST(FObjectCount, ReferencesTakenDuringDestructionCountAroundMinusThousand) {
    std::vector<int32_t> seen;
    auto* object = new Reentrant(seen);
    // The result is still 0, although the destructor has moved the count elsewhere in the
    // meantime.
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(seen, (std::vector<int32_t>{-999, -1000}));
}

TEST(FObjectSlots, EachSlotOfTheTableReachesItsOperation) {
    Lifetime lifetime;
    auto* object = new Derived(lifetime);
    void* self = static_cast<IUnknownBase*>(object);

    void* out = nullptr;
    // The identifier is passed as a pointer because a reference parameter travels as an address.
    // The query raises the count to 2, which is why slot 1 then returns 3 and slot 2 returns 2.
    EXPECT_EQ((CallSlot<tresult, const InterfaceId*, void**>(self, 0, &kIChangeReceiverId, &out)), kResultOk);
    EXPECT_EQ(out, self);
    EXPECT_EQ(CallSlot<int32_t>(self, 1), 3);
    EXPECT_EQ(CallSlot<int32_t>(self, 2), 2);
    // Slots 3, 8 and 9 return nothing. They are called with a null object to show that they come
    // back, and the count of 2 checked below shows that they took no reference.
    CallSlot<void, IUnknownBase*, int32_t>(self, 3, nullptr, 5);
    EXPECT_TRUE(CallSlot<bool>(self, 5, "FObject"));
    // Derived adds only a destructor, so its class name is still "FObject".
    EXPECT_FALSE(CallSlot<bool>(self, 5, "Derived"));
    EXPECT_STREQ(CallSlot<const char*>(self, 6), "FObject");
    EXPECT_TRUE((CallSlot<bool, const char*, bool>(self, 7, "FObject", true)));
    CallSlot<void, IUnknownBase*>(self, 8, nullptr);
    CallSlot<void, IUnknownBase*>(self, 9, nullptr);
    EXPECT_TRUE(CallSlot<bool>(self, 13, static_cast<IUnknownBase*>(object)));
    EXPECT_FALSE(CallSlot<bool>(self, 13, static_cast<IUnknownBase*>(nullptr)));
    EXPECT_EQ(object->RefCount(), 2);
    // Gives back the reference from slot 0. One is still left, so it is the delete flag below, not
    // the count, that destroys the object.
    object->Release();

    // Slot 4 with the delete flag runs the derived destructor and frees the memory.
    CallSlot<void, uint32_t>(self, 4, FObject::kDeleteFlag);
    EXPECT_EQ(lifetime.destructorRuns, 1);
}

TEST(FObjectSlots, SignalsEndInChangeSignalledWithoutADispatcher) {
    // With a dispatcher installed the signals would go there and the object would record nothing.
    ASSERT_EQ(ChangeDispatcher, nullptr);
    // Lives on the stack, so it must not be released to zero, which would delete it.
    Signalled object;
    CallSlot<void, int32_t>(static_cast<IUnknownBase*>(&object), 10, 7);
    CallSlot<void, int32_t>(static_cast<IUnknownBase*>(&object), 11, 8);
    CallSlot<void, int32_t>(static_cast<IUnknownBase*>(&object), 12, 9);
    EXPECT_EQ(object.messages, (std::vector<int32_t>{7, 8, 9}));
}

// A dispatcher that records its calls, to see what FObject forwards.
class RecordingDispatcher final : public IChangeDispatcher {
public:
    tresult QueryInterface(const InterfaceId&, void** object) override { return RefuseQuery(object); }
    // Fixed counts, since the dispatcher is a local of its test and nobody may delete it through a
    // reference.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void AddObserver(IUnknownBase* subject, IUnknownBase* observer) override { Record("add", subject, observer, 0); }
    void RemoveObserver(IUnknownBase* subject, IUnknownBase* observer) override {
        Record("remove", subject, observer, 0);
    }
    void Signal(IUnknownBase* subject, int32_t message) override { Record("signal", subject, nullptr, message); }
    void Queue(IUnknownBase* subject, int32_t message) override { Record("queue", subject, nullptr, message); }

    struct Call {
        std::string what;
        IUnknownBase* subject;
        IUnknownBase* observer;
        int32_t message;
        // Lets whole call lists be compared with ==. `what` is a string, so names compare by
        // content and not by address.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

private:
    void Record(const char* what, IUnknownBase* subject, IUnknownBase* observer, int32_t message) {
        calls.push_back({what, subject, observer, message});
    }
};

TEST(FObjectSlots, AnInstalledDispatcherReceivesObserversAndSignals) {
    RecordingDispatcher dispatcher;
    ChangeDispatcher = &dispatcher;
    Signalled object;
    Signalled observer;
    IUnknownBase* subject = static_cast<IUnknownBase*>(&object);
    IUnknownBase* other = static_cast<IUnknownBase*>(&observer);
    object.AttachObserver(other);
    object.DetachObserver(other);
    object.SignalChange(3);
    object.QueueChange(4);
    ChangeDispatcher = nullptr;

    const std::vector<RecordingDispatcher::Call> expected = {{"add", subject, other, 0},
                                                             {"remove", subject, other, 0},
                                                             {"signal", subject, nullptr, 3},
                                                             {"queue", subject, nullptr, 4}};
    EXPECT_EQ(dispatcher.calls, expected);
    EXPECT_TRUE(object.messages.empty()) << "the dispatcher, not the object, handles the signal";
}

TEST(FObjectClass, OnlyTheExactNameFObjectIsItsClassWhateverTheFlag) {
    struct Case {
        const char* name;
        bool isClass;
    };
    const Case cases[] = {{"FObject", true},  {"FObjec", false}, {"FObjectX", false},
                          {"fobject", false}, {"", false},       {nullptr, false}};
    Signalled object;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(object.IsClassOrBase(c.name, false), c.isClass);
        EXPECT_EQ(object.IsClassOrBase(c.name, true), c.isClass);
        EXPECT_EQ(object.IsClass(c.name), c.isClass);
    }
}

}  // namespace
