#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "stats/expression.hpp"

using Loomwork::Core::ExpressionEvaluator;
using namespace Loomwork::Core::Math;

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

struct ValueCase {
    std::string text;
    float expected;
};

std::string Repeat(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// "(((1)))" with the given number of parentheses on each side.
std::string Nested(int depth) { return Repeat("(", depth) + "1" + Repeat(")", depth); }

// The message of the ExpressionError the text raises, or a note of what happened instead.
std::string ErrorOf(const std::string& text) {
    try {
        const float value = Expression::Evaluate(text);
        return "no error, value " + std::to_string(value);
    } catch (const ExpressionError& error) {
        return error.what();
    }
}

}  // namespace

TEST(Expression, ComputesTable) {
    const std::vector<ValueCase> cases = {
        // precedence and grouping
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"2*(3+4)*5", 70},
        {"((((7))))", 7},
        {"10-4/2", 8},
        // left associativity
        {"8-3-2", 3},
        {"16/4/2", 2},
        {"2/4*8", 4},
        {"1-2+3", 2},
        // unary signs bind tighter than any operator
        {"-2", -2},
        {"--2", 2},
        {"---2", -2},
        {"-+-2", 2},
        {"+2", 2},
        {"-2+3", 1},
        {"-2*3", -6},
        {"2*-3", -6},
        {"2--3", 5},
        {"-(1+2)", -3},
        // white space, including Unicode spaces around tokens
        {" 1 +\t2\n* 3 ", 7},
        {"1\u00A0+\u20032", 3},
        // number forms
        {"3.25", 3.25f},
        {"1.", 1},
        {".5", 0.5f},
        {"007", 7},
        {"0.1", 0.1f},
        {"123456.7", 123456.7f},
        {"0.0000000001", 1e-10f},
        {"0.00000000001", 1e-11f},
        {"3.14159265358979", 3.14159265358979f},
        {"16777217", 16777216},  // halfway: to even
        // float arithmetic, rounded at every step
        {"0.1+0.2", 0.3f},
        {"16777216+1+1", 16777216},
        {"1/3", 1.0f / 3.0f},
        // out of float's range
        {"1" + std::string(40, '0'), INF},
        {"0." + std::string(60, '0') + "1", 0},
        // division by zero is arithmetic, not an error
        {"1/0", INF},
        {"-1/0", -INF},
        {"(3.5 + 2) * 4 - 10 / (2 + 0.5) * -1.25 + 7", 34},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Expression::Evaluate(c.text), c.expected);
    }
}

TEST(Expression, ReadsNumbersCorrectlyRounded) {
    // Digit strings of every length up to twelve, with the point at every
    // position, against the library's correctly rounded reading.
    std::minstd_rand random(12345);
    for (int length = 1; length <= 12; ++length) {
        for (int sample = 0; sample < 200; ++sample) {
            std::string whole;
            for (int i = 0; i < length; ++i) whole += static_cast<char>('0' + random() % 10);
            for (int point = 0; point <= length; ++point) {
                const std::string text = whole.substr(0, point) + "." + whole.substr(point);
                float expected = 0;
                std::from_chars(text.data(), text.data() + text.size(), expected);
                ASSERT_EQ(Expression::Evaluate(text), expected) << text;
            }
        }
    }
}

TEST(Expression, InvalidArithmeticGivesNotANumber) {
    EXPECT_TRUE(std::isnan(Expression::Evaluate("0/0")));
    EXPECT_TRUE(std::isnan(Expression::Evaluate("1/0-1/0")));
}

TEST(Expression, ReportsMalformedTextTable) {
    const std::string tooDeep =
        "Expression nested too deeply (more than " + std::to_string(Parser::MAX_DEPTH) + " levels)";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Unexpected token: EOF"},
        {"   ", "Unexpected token: EOF"},
        {"2+", "Unexpected token: EOF"},
        {"-", "Unexpected token: EOF"},
        {"()", "Unexpected token: CloseParens"},
        {"*2", "Unexpected token: Multiply"},
        {"2*/3", "Unexpected token: Divide"},
        {"(1", "Missing close parenthesis"},
        {"(1 2)", "Missing close parenthesis"},
        {"1)", "Unexpected characters at end of expression"},
        {"1 2", "Unexpected characters at end of expression"},
        {"(1)(2)", "Unexpected characters at end of expression"},
        {"1..2", "Unexpected characters at end of expression"},  // "1." then ".2"
        {"1e5", "Unexpected character: e"},
        {"1,5", "Unexpected character: ,"},
        {"a", "Unexpected character: a"},
        {"2^3", "Unexpected character: ^"},
        {"1+\u00E9", "Unexpected character: \u00E9"},
        {"1+\u2212"
         "1",
         "Unexpected character: \u2212"},
        // shown so that the message stays readable, valid UTF-8
        {"1+\x01", "Unexpected character: U+0001"},
        {"1+\xFF", "Unexpected character: \\xFF"},
        {"1+\xC3", "Unexpected character: \\xC3"},
        // an embedded NUL ends the tokens but not the text
        {std::string("1\0+5", 4), "Unexpected characters at end of expression"},
        // nesting is bounded instead of exhausting the stack
        {Nested(Parser::MAX_DEPTH + 1), tooDeep},
        {Nested(100000), tooDeep},
        {Repeat("(1+", Parser::MAX_DEPTH) + "1" + Repeat(")", Parser::MAX_DEPTH), tooDeep},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text.size() > 40 ? text.substr(0, 40) + "..." : text);
        EXPECT_EQ(ErrorOf(text), message);
    }
}

TEST(Expression, AcceptsNestingUpToTheLimit) {
    EXPECT_EQ(Expression::Evaluate(Nested(Parser::MAX_DEPTH)), 1);
    EXPECT_EQ(Expression::Evaluate(Repeat("(1+", Parser::MAX_DEPTH - 1) + "1" + Repeat(")", Parser::MAX_DEPTH - 1)),
              Parser::MAX_DEPTH);
    EXPECT_EQ(Expression::Evaluate(Repeat("+", 100000) + "2"), 2);  // plus signs build no nodes
}

// Only nesting is bounded: a chain of operators of one precedence, or a run
// of signs, is evaluated in a loop however long it is, from the left.
TEST(Expression, LongFlatChainsAndSignRunsEvaluate) {
    const std::vector<std::pair<std::string, float>> cases = {
        {"1" + Repeat("+1", Parser::MAX_DEPTH), Parser::MAX_DEPTH + 1.0f},
        {"1" + Repeat("+1", 100000), 100001.0f},
        {"2" + Repeat("*1", 100000) + "*3", 6.0f},
        {Repeat("1*1+", 50000) + "1", 50001.0f},
        {Repeat("-", 100000) + "1", 1.0f},
        {Repeat("-", 99999) + "1", -1.0f},
        {"10-2-3", 5.0f},
        {"100/10/5", 2.0f},
        {"1-2+3", 2.0f},
        {"2*3+4*5-6/2", 23.0f},
        {"-(2+3)*2", -10.0f},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text.size() > 40 ? text.substr(0, 40) + "..." : text);
        EXPECT_EQ(Expression::Evaluate(text), value);
    }
}

TEST(Expression, MalformedNumberIsAFormatError) {
    for (const std::string text : {"1.2.3", ".", "1+.", "2*1.2.3+4"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Expression::Evaluate(text), NumberFormatError);
    }
    try {
        Expression::Evaluate("1+1.2.3");
        FAIL() << "no error";
    } catch (const ExpressionError&) {
        FAIL() << "a malformed number is not a malformed expression";
    } catch (const NumberFormatError& error) {
        EXPECT_STREQ(error.what(), "Invalid number: 1.2.3");
    }
}

TEST(Expression, LargeShallowTreeOutgrowsTheInlineArena) {
    // 4096 leaves in a balanced tree twelve levels deep: far more nodes than
    // the inline arena holds, well within the depth limit.
    std::string text = "1";
    for (int level = 0; level < 12; ++level) text = "(" + text + "+" + text + ")";
    EXPECT_EQ(Expression::Evaluate(text), 4096);
}

TEST(Tokenizer, ReadsTokensAndNumbers) {
    Tokenizer tokenizer("(1.5+ 2)*-.25/4");
    using Token = Tokenizer::Token;
    const std::vector<Token> expected = {Token::OpenParens,  Token::Number,   Token::Add,      Token::Number,
                                         Token::CloseParens, Token::Multiply, Token::Subtract, Token::Number,
                                         Token::Divide,      Token::Number,   Token::Eof};
    std::vector<Token> tokens;
    std::vector<float> numbers;
    for (;;) {
        tokens.push_back(tokenizer.currentToken);
        if (tokenizer.currentToken == Token::Number) numbers.push_back(tokenizer.number);
        if (tokenizer.currentToken == Token::Eof) break;
        tokenizer.NextToken();
    }
    EXPECT_EQ(tokens, expected);
    EXPECT_EQ(numbers, (std::vector<float>{1.5f, 2, 0.25f, 4}));
    EXPECT_TRUE(tokenizer.AtEndOfText());
    EXPECT_EQ(tokenizer.currentCharacter, Tokenizer::CHAR_EOF);
    EXPECT_TRUE(tokenizer.identifier.empty());
    EXPECT_EQ(Tokenizer::TokenName(Token::OpenParens), "OpenParens");
}

TEST(Parser, EvaluatesItsTreeAgain) {
    Parser parser("2*(3+4)");
    EXPECT_EQ(parser.Evaluate(), 14);
    EXPECT_EQ(parser.ParseExpression(), parser.ParseExpression());
    EXPECT_EQ(parser.Evaluate(), 14);
}

TEST(ExpressionEvaluator, ForwardsToTheEngine) {
    EXPECT_EQ(ExpressionEvaluator::Evaluate("3 * 4"), 12);
    EXPECT_THROW(ExpressionEvaluator::Evaluate("3 *"), ExpressionError);
}
