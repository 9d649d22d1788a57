/*
 * Follows an object's reference count through the ways a smart pointer can gain, share, pass on
 * and give up a reference. The first test keeps the creation reference as a raw pointer, so the
 * object outlives the inner block and its count can still be read; Adopt then takes that reference
 * over. The second test ends with a manual Release, which must report 0.
 */
#include "base/ref_ptr.h"

#include <gtest/gtest.h>

#include "base/fobject.h"
#include "base/identifiers.h"

namespace {

class Counted final : public FObject {};

TEST(RefPtr, HoldsExactlyOneReferenceWhateverWayItGotIt) {
    auto* object = new Counted();  // the creation reference, kept by the test
    {
        RefPtr<IUnknownBase> retained = RefPtr<IUnknownBase>::Retain(object);
        EXPECT_EQ(object->RefCount(), 2);
        RefPtr<IUnknownBase> copy = retained;
        EXPECT_EQ(object->RefCount(), 3);
        RefPtr<IUnknownBase> moved = std::move(copy);
        EXPECT_EQ(object->RefCount(), 3);
        EXPECT_FALSE(copy);
        // The three references are the test's own, retained and moved; the assignment has to drop
        // one and add one.
        moved = retained;
        EXPECT_EQ(object->RefCount(), 3) << "self-assignment of the same object keeps the count";
        RefPtr<IUnknownBase> queried = RefPtr<IUnknownBase>::Query(object, kIChangeReceiverId);
        EXPECT_EQ(queried.get(), static_cast<IUnknownBase*>(object));
        EXPECT_EQ(object->RefCount(), 4);
        EXPECT_FALSE(RefPtr<IUnknownBase>::Query(object, kIPluginFactoryId));
        EXPECT_FALSE(RefPtr<IUnknownBase>::Query(static_cast<Counted*>(nullptr), kIUnknownBaseId));
        EXPECT_EQ(object->RefCount(), 4);
    }
    EXPECT_EQ(object->RefCount(), 1);

    RefPtr<IUnknownBase> adopted = RefPtr<IUnknownBase>::Adopt(object);
    EXPECT_EQ(object->RefCount(), 1);
    IUnknownBase** place = adopted.Put();  // releases the last reference before handing out the place
    EXPECT_EQ(*place, nullptr);
    EXPECT_FALSE(adopted);
}

TEST(RefPtr, DetachHandsTheReferenceOverWithoutReleasingIt) {
    auto holder = RefPtr<IUnknownBase>::Adopt(new Counted());
    EXPECT_FALSE(holder == nullptr);
    IUnknownBase* raw = holder.Detach();
    EXPECT_TRUE(holder == nullptr);
    EXPECT_EQ(raw->Release(), 0);
}

}  // namespace
