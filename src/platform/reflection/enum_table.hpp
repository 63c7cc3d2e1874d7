// Member names of authored enumerations, so scene files can write them by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Loomwork::Platform {

// Ordered pairs of member name and value, searched linearly in both directions. Repeated values
// are accepted: with A = 1 and B = 1 both names read as 1, while 1 is named A.
class EnumTable {
public:
    EnumTable(std::vector<std::pair<std::string, int64_t>> namedValues) : members(std::move(namedValues)) {}
    // Builds the table from "A, B = 3, C" style member text and the values.
    EnumTable(std::string_view names, std::vector<int64_t> values);

    // Needs the exact spelling, including case; an unknown name gives an empty optional, which
    // leaves the error message to the caller.
    std::optional<int64_t> Value(std::string_view name) const;
    // Points at the string stored in this table, so it stays valid only while the table lives;
    // null when no member has the value.
    const std::string* Name(int64_t value) const;
    // Quoted names for messages: three members give "A", "B" or "C", two give "A" or "B", and an
    // empty table gives an empty string.
    std::string MemberList() const;
    const std::vector<std::pair<std::string, int64_t>>& Members() const { return members; }

private:
    std::vector<std::pair<std::string, int64_t>> members;
};

namespace Detail {
// Reads a member's value from its declaration text: in "B = 3", the
// assignment to the cast member is ignored and B's value kept.
struct EnumValueOf {
    // The enumerator's own value as the compiler worked it out, so members without an initializer
    // are covered too.
    int64_t value;
    template <class E>
    constexpr explicit EnumValueOf(E e) : value(static_cast<int64_t>(e)) {}
    // Makes the text "B = 3" valid after the cast: (EnumValueOf)E::B = 3 groups as
    // ((EnumValueOf)E::B) = 3, because a cast binds tighter than assignment. The right side is
    // dropped and a copy holding E::B is returned. It is still compiled, though, and outside the
    // enumeration's braces, so it cannot name other members unqualified; an integer literal works
    // in both places.
    constexpr EnumValueOf operator=(int64_t) const { return *this; }
};
}  // namespace Detail

// An enumeration with a member table (LOOMWORK_ENUM).
template <class E>
concept ReflectedEnum = std::is_enum_v<E> && requires(E* e) {
    // Only checked for being well formed, never called. The name is looked up through the
    // pointer's type, so the enumeration's namespace or enclosing class has to supply the
    // function.
    LoomworkEnumTable(e);
};

// Found by argument-dependent lookup: LOOMWORK_ENUM declares `LoomworkEnumTable(E*)`
// in the enumeration's own namespace.
template <class E>
const EnumTable& EnumTableOf() {
    // The null pointer only picks the overload for E; the functions made by LOOMWORK_ENUM_TABLE_
    // leave the parameter unnamed and never read it.
    return LoomworkEnumTable(static_cast<E*>(nullptr));
}

// Text of a member, or the number when the value has no member.
template <class E>
std::string EnumName(E value) {
    // A value outside the table still gives text: with members A = 1 and B = 2, the value 3 comes
    // out as "3".
    const std::string* name = EnumTableOf<E>().Name(static_cast<int64_t>(value));
    return name ? *name : std::to_string(static_cast<int64_t>(value));
}

}  // namespace Loomwork::Platform

// clang-format off
#define LOOMWORK_ENUM_VALUE_(E, m) ((::Loomwork::Platform::Detail::EnumValueOf)E::m).value,
// Makes the preprocessor scan its argument once more. The traditional MSVC preprocessor passes
// __VA_ARGS__ on as a single argument, and the extra scan splits it at its commas again.
#define LOOMWORK_ENUM_EXPAND_(x) x
// End of a chain that stands in for a loop, since a macro cannot expand itself again. Each longer
// step emits the value of its first member and passes the rest to the step one shorter. Every
// value brings its own comma, and the one left after the last member is allowed in a braced list.
#define LOOMWORK_ENUM_FE_1(E, a) LOOMWORK_ENUM_VALUE_(E, a)
// For members A = 0 and B = 3 this step emits the value of E::A and FE_1 that of E::B, giving 0
// and 3 in the same order as the names in the text.
#define LOOMWORK_ENUM_FE_2(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_1(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_3(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_2(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_4(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_3(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_5(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_4(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_6(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_5(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_7(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_6(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_8(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_7(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_9(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_8(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_10(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_9(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_11(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_10(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_12(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_11(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_13(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_12(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_14(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_13(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_15(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_14(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_16(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_15(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_17(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_16(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_18(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_17(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_19(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_18(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_20(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_19(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_21(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_20(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_22(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_21(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_23(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_22(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_24(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_23(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_25(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_24(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_26(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_25(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_27(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_26(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_28(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_27(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_29(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_28(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_30(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_29(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_31(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_30(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_32(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_31(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_33(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_32(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_34(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_33(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_35(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_34(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_36(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_35(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_37(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_36(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_38(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_37(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_39(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_38(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_40(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_39(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_41(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_40(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_42(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_41(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_43(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_42(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_44(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_43(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_45(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_44(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_46(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_45(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_47(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_46(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_48(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_47(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_49(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_48(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_50(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_49(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_51(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_50(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_52(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_51(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_53(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_52(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_54(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_53(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_55(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_54(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_56(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_55(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_57(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_56(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_58(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_57(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_59(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_58(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_60(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_59(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_61(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_60(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_62(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_61(E, __VA_ARGS__))
#define LOOMWORK_ENUM_FE_63(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_62(E, __VA_ARGS__))
// Longest step, which sets the limit of 64 members. Raising it takes three changes together: more
// FE_ steps, more placeholders before N in LOOMWORK_ENUM_COUNT_, and a higher start for the
// countdown in LOOMWORK_ENUM_VALUES_.
#define LOOMWORK_ENUM_FE_64(E, a, ...) LOOMWORK_ENUM_VALUE_(E, a) LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_FE_63(E, __VA_ARGS__))
// Yields its 65th argument. The caller puts the members first and the numbers 64 down to 1 after
// them, so each member pushes the numbers one place to the right: with 3 members, position 65
// holds the 62nd number, which is 3.
#define LOOMWORK_ENUM_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, _59, _60, _61, _62, _63, _64, N, ...) N
#define LOOMWORK_ENUM_CAT_(a, b) a##b
// Extra layer that lets the count expand to a number before it is pasted. Operands of ## are not
// expanded, so handing the count straight to LOOMWORK_ENUM_CAT_ would paste the name of the
// counting macro instead of, say, 3.
#define LOOMWORK_ENUM_PICK_(n) LOOMWORK_ENUM_CAT_(LOOMWORK_ENUM_FE_, n)
// Turns a member list into its values: the count picks the FE_ step, which is then called with the
// enumeration and the same list. An empty list still counts as one argument, so at least one
// member is needed.
#define LOOMWORK_ENUM_VALUES_(E, ...) \
    LOOMWORK_ENUM_EXPAND_(LOOMWORK_ENUM_PICK_(LOOMWORK_ENUM_COUNT_(__VA_ARGS__, 64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1))(E, __VA_ARGS__))
// clang-format on

// Declares an enumeration with its member names, for scene files to write
// members by name. At namespace scope:
//   LOOMWORK_ENUM(LoadSceneMode, int32_t, Single = 0, Additive = 1)
// and inside a class:
//   LOOMWORK_NESTED_ENUM(Source, int32_t, Actions = 0, Variable = 1)
// Members may give their values as integer literals (up to 64 members).
#define LOOMWORK_ENUM(E, Type, ...)      \
    enum class E : Type { __VA_ARGS__ }; \
    LOOMWORK_ENUM_TABLE_(inline, E, __VA_ARGS__)
// Differs from LOOMWORK_ENUM in the specifier. Without friend, the function would become a class
// member, which argument-dependent lookup does not find; as a friend it belongs to the enclosing
// namespace and is found through the class that holds the enumeration.
#define LOOMWORK_NESTED_ENUM(E, Type, ...) \
    enum class E : Type { __VA_ARGS__ };   \
    LOOMWORK_ENUM_TABLE_(friend, E, __VA_ARGS__)
// Defines the function that EnumTableOf calls. The table is a local static, built once on the
// first call, even when several threads make that call together. Names come from the member list
// turned into text and values from the same list expanded, so they agree in order and length. The
// constructor cuts the text at every comma, so an initializer must not contain one.
#define LOOMWORK_ENUM_TABLE_(specifier, E, ...)                                                                    \
    specifier const ::Loomwork::Platform::EnumTable& LoomworkEnumTable(E*) {                                       \
        static const ::Loomwork::Platform::EnumTable table(#__VA_ARGS__, {LOOMWORK_ENUM_VALUES_(E, __VA_ARGS__)}); \
        return table;                                                                                              \
    }
