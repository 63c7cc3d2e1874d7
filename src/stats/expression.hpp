#pragma once

// The arithmetic expression engine: numbers, + - * /, unary signs and
// parentheses, computed in 32-bit floats. Stat formulas hand it their
// substituted text; the variable math step evaluates free texts with it.

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Loomwork::Core::Math {

// Malformed expression text: an unknown character, a misplaced token, a
// missing parenthesis, trailing text, or nesting beyond Parser::MAX_DEPTH.
class ExpressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number's text that is not a decimal number ("1.2.3", a lone ".").
// Deliberately not an ExpressionError: the text had the shape of a number.
class NumberFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Tokenizer {
public:
    // EOF is a macro of the C library, so that member is spelled Eof; its
    // name in messages is still "EOF".
    enum class Token : std::int32_t {
        Eof = 0,
        Add = 1,
        Subtract = 2,
        Multiply = 3,
        Divide = 4,
        OpenParens = 5,
        CloseParens = 6,
        Number = 7,
    };

    static constexpr char CHAR_EOF = '\0';
    static constexpr char CHAR_PLUS = '+';
    static constexpr char CHAR_MINUS = '-';
    static constexpr char CHAR_MULT = '*';
    static constexpr char CHAR_DIV = '/';
    static constexpr char CHAR_S_PARENTHESIS = '(';
    static constexpr char CHAR_E_PARENTHESIS = ')';
    static constexpr char CHAR_DOT = '.';

    // Numbers are read by this culture's rules: '.' is the decimal point,
    // there are no group separators and no exponent.
    static constexpr std::string_view CULTURE = "en-US";

    char currentCharacter = CHAR_EOF;
    Token currentToken = Token::Eof;
    float number = 0;        // value of the last Number token
    std::string identifier;  // the grammar has no identifiers: never set

    // Reads the first character and the first token. The text must outlive
    // the tokenizer.
    explicit Tokenizer(std::string_view text);

    void NextToken();

    // True once every character has been read. An embedded NUL reads as
    // CHAR_EOF too, but leaves this false.
    bool AtEndOfText() const { return position >= text.size(); }

    static std::string_view TokenName(Token token);

private:
    void Advance(std::size_t count);
    void Consume(Token token);
    void SkipWhiteSpace();
    void ReadNumber();

    std::string_view text;
    std::size_t position = 0;  // index of currentCharacter
};

// A node of the parsed tree. Nodes live in their parser's arena and are
// released with it, never one by one, so none has a destructor to run.
class Node {
public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual float Evaluate() const = 0;

protected:
    Node() = default;
    ~Node() = default;
};

class NodeNumber final : public Node {
public:
    explicit NodeNumber(float value) : number(value) {}
    float Evaluate() const override;

    float number;
};

class NodeUnary final : public Node {
public:
    using Op = float (*)(float);

    NodeUnary(const Node* operand, Op sign) : rhs(operand), op(sign) {}
    float Evaluate() const override;

    const Node* rhs;
    Op op;
};

class NodeBinary final : public Node {
public:
    using Op = float (*)(float, float);

    NodeBinary(const Node* left, const Node* right, Op which) : lhs(left), rhs(right), op(which) {}
    float Evaluate() const override;  // left side first, then right side

    const Node* lhs;
    const Node* rhs;
    Op op;
};

// Three or more operands joined by operators of one precedence, applied from
// the left in a loop: operands[0] ops[0] operands[1] ... operands[count - 1].
// However long the chain, it is one level of the tree.
class NodeChain final : public Node {
public:
    NodeChain(const Node* const* chainOperands, const NodeBinary::Op* chainOps, std::size_t operandCount)
        : operands(chainOperands), ops(chainOps), count(operandCount) {}
    float Evaluate() const override;

    const Node* const* operands;  // `count` of them
    const NodeBinary::Op* ops;    // `count - 1` of them
    std::size_t count;
};

// Recursive-descent parser. Precedence from low to high: + and - (left to
// right), * and / (left to right), unary + and -, numbers and parentheses.
class Parser {
public:
    // Deepest tree, and deepest parenthesis nesting, accepted; bounds the
    // stack both parsing and evaluating use. A chain of operators of one
    // precedence ("1+2-3+...") is one level however long it is, and so is a
    // run of signs.
    static constexpr int MAX_DEPTH = 256;

    // Builds the tokenizer over the text, which must outlive the parser.
    explicit Parser(std::string_view text);
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parses the whole text on first use; the tree is owned by the parser.
    const Node* ParseExpression();

    float Evaluate();

private:
    struct Subtree {
        const Node* node;
        int depth;
    };

    Subtree ParseAddSubtract();
    Subtree ParseMultiplyDivide();
    Subtree ParseUnary();
    Subtree ParseLeaf();
    // Operand { (FIRST or SECOND) Operand }, grouped from the left.
    template <Subtree (Parser::*Operand)(), Tokenizer::Token FIRST, Tokenizer::Token SECOND>
    Subtree ParseChain();

    template <class T, class... Args>
    Subtree Make(int depth, Args... args);
    // Room for `count` items in the arena, and a larger copy of the first
    // `used` of `items`.
    template <class T>
    T* Allocate(std::size_t count);
    template <class T>
    T* Grown(T* items, std::size_t used, std::size_t capacity);

    // Room for the tree of a typical expression (about forty tokens) without
    // touching the heap; larger trees continue in heap blocks.
    static constexpr std::size_t INLINE_ARENA_BYTES = 1024;
    alignas(std::max_align_t) std::byte inlineArena[INLINE_ARENA_BYTES];
    std::pmr::monotonic_buffer_resource arena{inlineArena, sizeof inlineArena};

    Tokenizer tokenizer;
    const Node* tree = nullptr;
    int parenthesisDepth = 0;
};

class Expression {
public:
    // Parses and computes the text. Throws ExpressionError for malformed
    // text and NumberFormatError for a malformed number.
    static float Evaluate(std::string_view text);
};

}  // namespace Loomwork::Core::Math

namespace Loomwork::Core {

// The entry point for free arithmetic texts (the variable math step).
class ExpressionEvaluator {
public:
    static float Evaluate(std::string_view text) { return Math::Expression::Evaluate(text); }
};

}  // namespace Loomwork::Core
