// Registration refuses what would make the registry or a scene file ambiguous.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/scene/register.hpp"

namespace Loomwork::Platform {
namespace {

// Registers small behaviours and one record in a fresh TypeRegistry and compares the text of each
// refusal with the exact message expected. Some of the classes declare fields whose scene names
// collide with a key the loader reads or with another field of the same class. Refusal turns a
// registration into a string, so that acceptance and refusal are checked in the same way. The
// second test covers Reset, after which lookups find nothing and the same class registers again.
class First : public Behaviour {};
class Second : public Behaviour {};

class NamedType : public Behaviour {
public:
    int type = 0;
    static void Fields(FieldList<NamedType>& f) { LOOMWORK_FIELD(f, type); }
};
class NamedId : public Behaviour {
public:
    std::string id;
    static void Fields(FieldList<NamedId>& f) { LOOMWORK_FIELD(f, id); }
};
class NamedEnabled : public Behaviour {
public:
    bool enabled = true;
    static void Fields(FieldList<NamedEnabled>& f) { LOOMWORK_FIELD(f, enabled); }
};
class Twice : public Behaviour {
public:
    int a = 0;
    int b = 0;
    static void Fields(FieldList<Twice>& f) {
        // Both names are given by hand, since LOOMWORK_FIELD names a field after its member and so
        // could not make two called "a".
        f("a", &Twice::a);
        f("a", &Twice::b);
    }
};
// A record may use the names the scene loader reads for components.
struct Record {
    std::string id;
    static void Fields(FieldList<Record>& f) { LOOMWORK_FIELD(f, id); }
};

template <class F>
std::string Refusal(F&& registration) {
    // Only std::logic_error counts as a refusal; another kind of exception passes through and
    // fails the test.
    try {
        registration();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "accepted";
}

TEST(Registration, RefusesAmbiguousNamesAndAcceptsRepeats) {
    TypeRegistry registry;
    LOOMWORK_COMPONENT(registry, First, Behaviour);
    EXPECT_EQ(Refusal([&] { LOOMWORK_COMPONENT(registry, First, Behaviour); }), "accepted") << "the same class again";
    // Second goes in by hand under the scene name "First", as the macro would use its class name.
    // The message lists the class already held before the newcomer.
    EXPECT_EQ(Refusal([&] { RegisterType<Second, Behaviour>(registry, TypeKind::Component, "First"); }),
              "two classes registered as \"First\": Loomwork.Platform.(anonymous namespace).First and "
              "Loomwork.Platform.(anonymous namespace).Second");
    // The refused class must not have displaced the one registered before it, under either the
    // short or the qualified name.
    EXPECT_EQ(registry.Find("First"), &TypeOf<First>());
    EXPECT_EQ(registry.FindQualified("Loomwork.Platform.(anonymous namespace).First"), &TypeOf<First>());

    const std::string reserved = "(the scene loader reads that key itself); give it another scene name";
    EXPECT_EQ(Refusal([&] { LOOMWORK_COMPONENT(registry, NamedType, Behaviour); }),
              "NamedType: a field cannot be named \"type\" " + reserved);
    EXPECT_EQ(Refusal([&] { LOOMWORK_COMPONENT(registry, NamedId, Behaviour); }),
              "NamedId: a field cannot be named \"id\" " + reserved);
    EXPECT_EQ(Refusal([&] { LOOMWORK_COMPONENT(registry, NamedEnabled, Behaviour); }),
              "NamedEnabled: a field cannot be named \"enabled\" " + reserved);
    EXPECT_EQ(Refusal([&] { LOOMWORK_COMPONENT(registry, Twice, Behaviour); }), "Twice: two fields named \"a\"");
    EXPECT_EQ(Refusal([&] { LOOMWORK_RECORD(registry, Record); }), "accepted");
}

TEST(Registration, AResetRegistryIsEmptyAndRegistersAgain) {
    TypeRegistry registry;
    LOOMWORK_COMPONENT(registry, First, Behaviour);
    EXPECT_TRUE(registry.FirstUseOf("layer"));
    EXPECT_FALSE(registry.FirstUseOf("layer"));
    registry.Reset();
    EXPECT_EQ(registry.Find("First"), nullptr);
    EXPECT_TRUE(registry.All().empty());
    EXPECT_TRUE(registry.FirstUseOf("layer")) << "modules register again after a reset";
    LOOMWORK_COMPONENT(registry, First, Behaviour);
    EXPECT_EQ(registry.Find("First"), &TypeOf<First>());
}

}  // namespace
}  // namespace Loomwork::Platform
