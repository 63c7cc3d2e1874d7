#include "stats/expression.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>

namespace Loomwork::Core::Math {
namespace {

using Token = Tokenizer::Token;

constexpr std::string_view TOKEN_NAMES[] = {
    "EOF", "Add", "Subtract", "Multiply", "Divide", "OpenParens", "CloseParens", "Number",
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One UTF-8 encoded character; a length of 0 marks a malformed sequence.
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;
};

CodePoint DecodeUtf8(std::string_view text, std::size_t position) {
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() - position < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[position + i]);
        if ((next & 0xC0) != 0x80) return {};
        value = (value << 6) | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length};
}

// Unicode white space: tab to carriage return, space, next line, no-break
// space and the space, line and paragraph separators.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The character at position as a message shows it: itself when printable,
// U+XXXX for a control character, \xNN for a byte that is not UTF-8, so that
// messages stay valid UTF-8 for the log and the trace.
std::string DescribeCharacter(std::string_view text, std::size_t position) {
    const CodePoint c = DecodeUtf8(text, position);
    char escaped[16];
    if (c.length == 0) {
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[position]));
        return escaped;
    }
    if (c.value < 0x20 || (c.value >= 0x7F && c.value < 0xA0)) {
        std::snprintf(escaped, sizeof escaped, "U+%04X", static_cast<unsigned>(c.value));
        return escaped;
    }
    return std::string(text.substr(position, c.length));
}

// The short numbers expressions are made of, read exactly without the general
// parser: up to 2^24 as digits with at most ten decimals. The digits and the
// power of ten are then both exact floats, and one IEEE division rounds the
// quotient correctly. Anything else is left to the general parser.
std::optional<float> ParseShortNumber(std::string_view digits) {
    constexpr float POWERS_OF_TEN[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    constexpr std::uint32_t LARGEST_EXACT = 1u << 24;
    std::uint32_t mantissa = 0;
    int decimals = -1;  // -1 until the point
    bool anyDigit = false;
    for (const char c : digits) {
        if (c == Tokenizer::CHAR_DOT) {
            if (decimals >= 0) return std::nullopt;
            decimals = 0;
            continue;
        }
        mantissa = mantissa * 10 + static_cast<std::uint32_t>(c - '0');
        if (mantissa > LARGEST_EXACT) return std::nullopt;
        anyDigit = true;
        if (decimals >= 0 && ++decimals > 10) return std::nullopt;
    }
    if (!anyDigit) return std::nullopt;
    return static_cast<float>(mantissa) / POWERS_OF_TEN[std::max(decimals, 0)];
}

// Reads a run of digits and points by the rules of Tokenizer::CULTURE.
// from_chars ignores the locale and rounds correctly to float. "1." and ".5"
// are numbers; "." and "1.2.3" are not. A value beyond float's range reads as
// infinity, one too small for it as zero, as the arithmetic would give.
float ParseNumber(std::string_view digits) {
    if (const std::optional<float> value = ParseShortNumber(digits)) return *value;
    float value = 0;
    const char* last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, value, std::chars_format::fixed);
    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range)) {
        throw NumberFormatError("Invalid number: " + std::string(digits));
    }
    if (error == std::errc::result_out_of_range) {
        const std::string_view whole = digits.substr(0, digits.find(Tokenizer::CHAR_DOT));
        const bool large = whole.find_first_not_of('0') != std::string_view::npos;
        return large ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return value;
}

float Negate(float a) { return -a; }
float Add(float a, float b) { return a + b; }
float Subtract(float a, float b) { return a - b; }
float Multiply(float a, float b) { return a * b; }
float Divide(float a, float b) { return a / b; }

NodeBinary::Op BinaryOp(Token token) {
    switch (token) {
        case Token::Add: return Add;
        case Token::Subtract: return Subtract;
        case Token::Multiply: return Multiply;
        case Token::Divide: return Divide;
        default: return nullptr;
    }
}

// Errors are raised out of line so that the parser's recursive frames stay
// small: the stack a nesting level costs is what bounds MAX_DEPTH.
[[noreturn, gnu::noinline, gnu::cold]] void Fail(const char* message) { throw ExpressionError(message); }

[[noreturn, gnu::noinline, gnu::cold]] void FailTooDeep() {
    throw ExpressionError("Expression nested too deeply (more than " + std::to_string(Parser::MAX_DEPTH) + " levels)");
}

[[noreturn, gnu::noinline, gnu::cold]] void FailUnexpectedToken(Token token) {
    throw ExpressionError("Unexpected token: " + std::string(Tokenizer::TokenName(token)));
}

[[noreturn, gnu::noinline, gnu::cold]] void FailUnexpectedCharacter(std::string_view text, std::size_t position) {
    throw ExpressionError("Unexpected character: " + DescribeCharacter(text, position));
}

}  // namespace

// Tokenizer

Tokenizer::Tokenizer(std::string_view source) : text(source) {
    Advance(0);
    NextToken();
}

std::string_view Tokenizer::TokenName(Token token) { return TOKEN_NAMES[static_cast<std::size_t>(token)]; }

void Tokenizer::Advance(std::size_t count) {
    position = std::min(position + count, text.size());
    currentCharacter = AtEndOfText() ? CHAR_EOF : text[position];
}

void Tokenizer::Consume(Token token) {
    currentToken = token;
    Advance(1);
}

void Tokenizer::SkipWhiteSpace() {
    while (!AtEndOfText()) {
        const CodePoint c = DecodeUtf8(text, position);
        if (c.length == 0 || !IsWhiteSpace(c.value)) return;
        Advance(c.length);
    }
}

void Tokenizer::NextToken() {
    SkipWhiteSpace();
    switch (currentCharacter) {
        case CHAR_S_PARENTHESIS: return Consume(Token::OpenParens);
        case CHAR_E_PARENTHESIS: return Consume(Token::CloseParens);
        case CHAR_MULT: return Consume(Token::Multiply);
        case CHAR_PLUS: return Consume(Token::Add);
        case CHAR_MINUS: return Consume(Token::Subtract);
        case CHAR_DIV: return Consume(Token::Divide);
        case CHAR_EOF: currentToken = Token::Eof; return;
        default: break;
    }
    if (IsDigit(currentCharacter) || currentCharacter == CHAR_DOT) return ReadNumber();
    FailUnexpectedCharacter(text, position);
}

void Tokenizer::ReadNumber() {
    // A point right after another point ends the number ("1..2" is 1. then
    // .2); any other point is taken, so "1.2.3" is read whole and rejected.
    const std::size_t start = position;
    char previous = CHAR_EOF;
    while (IsDigit(currentCharacter) || (currentCharacter == CHAR_DOT && previous != CHAR_DOT)) {
        previous = currentCharacter;
        Advance(1);
    }
    number = ParseNumber(text.substr(start, position - start));
    currentToken = Token::Number;
}

// Nodes

float NodeNumber::Evaluate() const { return number; }

float NodeUnary::Evaluate() const { return op(rhs->Evaluate()); }

float NodeBinary::Evaluate() const {
    const float left = lhs->Evaluate();
    return op(left, rhs->Evaluate());
}

float NodeChain::Evaluate() const {
    float value = operands[0]->Evaluate();
    for (std::size_t i = 1; i < count; ++i) value = ops[i - 1](value, operands[i]->Evaluate());
    return value;
}

// Parser

Parser::Parser(std::string_view text) : tokenizer(text) {}

float Parser::Evaluate() { return ParseExpression()->Evaluate(); }

const Node* Parser::ParseExpression() {
    if (tree) return tree;
    const Subtree sum = ParseAddSubtract();
    // An embedded NUL stops the tokens; whatever follows it is trailing text.
    if (tokenizer.currentToken != Token::Eof || !tokenizer.AtEndOfText()) {
        Fail("Unexpected characters at end of expression");
    }
    tree = sum.node;
    return tree;
}

Parser::Subtree Parser::ParseAddSubtract() {
    return ParseChain<&Parser::ParseMultiplyDivide, Token::Add, Token::Subtract>();
}

Parser::Subtree Parser::ParseMultiplyDivide() {
    return ParseChain<&Parser::ParseUnary, Token::Multiply, Token::Divide>();
}

template <Parser::Subtree (Parser::*Operand)(), Token FIRST, Token SECOND>
Parser::Subtree Parser::ParseChain() {
    const auto joins = [this] { return tokenizer.currentToken == FIRST || tokenizer.currentToken == SECOND; };
    const Subtree first = (this->*Operand)();
    if (!joins()) return first;
    const NodeBinary::Op op = BinaryOp(tokenizer.currentToken);
    tokenizer.NextToken();
    const Subtree second = (this->*Operand)();
    int depth = std::max(first.depth, second.depth);
    if (!joins()) return Make<NodeBinary>(depth + 1, first.node, second.node, op);

    // Three operands or more: one node over arrays in the arena, doubled as
    // they fill (the arena frees nothing until the parser goes).
    std::size_t capacity = 8;
    std::size_t count = 2;
    const Node** operands = Allocate<const Node*>(capacity);
    NodeBinary::Op* ops = Allocate<NodeBinary::Op>(capacity);
    operands[0] = first.node;
    operands[1] = second.node;
    ops[0] = op;
    while (joins()) {
        if (count == capacity) {
            capacity *= 2;
            operands = Grown(operands, count, capacity);
            ops = Grown(ops, count - 1, capacity);
        }
        ops[count - 1] = BinaryOp(tokenizer.currentToken);
        tokenizer.NextToken();
        const Subtree next = (this->*Operand)();
        operands[count++] = next.node;
        depth = std::max(depth, next.depth);
    }
    return Make<NodeChain>(depth + 1, operands, ops, count);
}

template <class T>
T* Parser::Allocate(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    return static_cast<T*>(arena.allocate(count * sizeof(T), alignof(T)));
}

template <class T>
T* Parser::Grown(T* items, std::size_t used, std::size_t capacity) {
    T* grown = Allocate<T>(capacity);
    std::copy(items, items + used, grown);
    return grown;
}

Parser::Subtree Parser::ParseUnary() {
    // A run of signs is read in a loop rather than by recursion, so a long
    // run cannot exhaust the stack. Plus signs are skipped, and negation is
    // exact, so two minus signs cancel: the run is one negation or none.
    bool negate = false;
    while (tokenizer.currentToken == Token::Add || tokenizer.currentToken == Token::Subtract) {
        if (tokenizer.currentToken == Token::Subtract) negate = !negate;
        tokenizer.NextToken();
    }
    const Subtree operand = ParseLeaf();
    return negate ? Make<NodeUnary>(operand.depth + 1, operand.node, Negate) : operand;
}

Parser::Subtree Parser::ParseLeaf() {
    switch (tokenizer.currentToken) {
        case Token::Number: {
            const Subtree leaf = Make<NodeNumber>(1, tokenizer.number);
            tokenizer.NextToken();
            return leaf;
        }
        case Token::OpenParens: {
            if (++parenthesisDepth > MAX_DEPTH) FailTooDeep();
            tokenizer.NextToken();
            const Subtree inner = ParseAddSubtract();
            if (tokenizer.currentToken != Token::CloseParens) Fail("Missing close parenthesis");
            tokenizer.NextToken();
            --parenthesisDepth;
            return inner;
        }
        default: FailUnexpectedToken(tokenizer.currentToken);
    }
}

template <class T, class... Args>
Parser::Subtree Parser::Make(int depth, Args... args) {
    static_assert(std::is_trivially_destructible_v<T>, "the arena never runs destructors");
    if (depth > MAX_DEPTH) FailTooDeep();
    return {new (arena.allocate(sizeof(T), alignof(T))) T(args...), depth};
}

// Expression

float Expression::Evaluate(std::string_view text) {
    Parser parser(text);
    return parser.Evaluate();
}

}  // namespace Loomwork::Core::Math
