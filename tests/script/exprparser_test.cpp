// The expression parser of "$set" and "$if": values, texts and error messages of single expressions in
// one table, then variables, the parser's state across expressions and the argument separator.
#include "script/ExprParser.h"
#include "support/CaseName.h"

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>
#include <cmath>

namespace {

// Compiles and shows one expression in a fresh parser; an error comes back as "error: " + its message.
QString Show(const QString& expression)
{
    TExpressionParser parser;
    try {
        // AddExpression compiles and returns an index. A fault in a constant part is thrown
        // already here, others when AsString evaluates.
        return parser.AsString(parser.AddExpression(expression));
    } catch (const EParserException& e) {
        return QStringLiteral("error: ") + e.Message();
    }
}

// One table row: a test name, the expression as UTF-8, and the expected text.
struct Case {
    const char* name;
    const char* expression;
    const char* expected;   // AsString, or "error: " and the message
};

// gtest uses this overload to print a parameter, so a failure shows the case name and expression
// instead of raw struct bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << ": " << c.expression; }

class ExpressionCases : public ::testing::TestWithParam<Case> {};

TEST_P(ExpressionCases, GivesTextOrError)
{
    const Case& c = GetParam();
    // Compared as std::string so that a failure prints both texts readably.
    EXPECT_EQ(Show(QString::fromUtf8(c.expression)).toStdString(), c.expected);
}

// Worked values: 2^3^2 is (2^3)^2 = 64, since power associates to the left. In "-2^2" the sign
// binds first, giving 4. "1 + 2 in 3" is 1 + (2 in 3) = 1 + 0 = 1. div rounds halves to even,
// giving 6 + 8 = 14. 3.6! rounds to 4! = 24. 1---2 is 1 - (--2) = -1.
const Case kArithmetic[] = {
    {"multiplication binds tighter than addition", "2+3*4", "14"},
    {"brackets first", "(2+3)*4", "20"},
    {"power applies left to right", "2^3^2", "64"},
    {"subtraction applies left to right", "1-2-3", "-4"},
    {"division applies left to right", "8/2/2", "2"},
    {"power binds tighter than multiplication", "2*3^2", "18"},
    {"power before multiplication on the left", "2^3*2", "16"},
    {"prefix sign after an operator", "2*-3", "-6"},
    {"in binds tighter than addition", "1 + 2 in 3", "1"},
    {"integer quotient", "10 div 3", "3"},
    {"remainder", "10 mod 3", "1"},
    {"quotient of a negative truncates", "-7 div 2", "-3"},
    {"remainder takes the dividend's sign", "-7 mod 2", "-1"},
    {"div rounds its operands halves to even", "6.5 div 1 + 7.5 div 1", "14"},
    {"prefix sign binds tighter than power", "-2^2", "4"},
    {"power with a negative exponent", "2^-1", "0.5"},
    {"power with a fractional exponent", "2^0.5", "1.414213562"},
    {"power of an expression exponent", "2^(1+2)", "8"},
    {"zero to the zero", "0^0", "1"},
    {"negative base, integer exponent", "(-2)^3", "-8"},
    {"ten significant digits", "1/3", "0.3333333333"},
    {"last digit rounded", "2/3", "0.6666666667"},
    {"large value in exponent form", "1e20*10", "1e+21"},
    {"more than ten digits", "123456789012", "1.23456789e+11"},
    {"no negative zero", "0*-1", "0"},
    {"factorial", "5!", "120"},
    {"factorial of zero", "0!", "1"},
    {"factorial of a rounded argument", "3.6!", "24"},
    {"largest finite factorial", "170!", "7.257415615e+306"},
    {"factorial binds tighter than multiplication", "2*3!", "12"},
    {"percent", "50%", "0.5"},
    {"percent in a product", "200%*3", "6"},
    {"two minus signs give plus", "--2", "2"},
    {"binary minus then prefix minus", "1--2", "3"},
    {"binary minus then two prefix minus", "1---2", "-1"},
    {"mixed run of signs", "-+-2", "2"},
    {"prefix plus", "+5", "5"},
    {"sign after a bracket", "(-3)*2", "-6"},
    {"exponent literal", "1e3+1", "1001"},
    {"literal beginning with the separator", ".5*4", "2"},
    {"negative exponent literal", "1.5e-3*1000", "1.5"},
    {"literal ending with the separator", "1.+1", "2"},
    {"hexadecimal literal", "$ff", "255"},
    {"hexadecimal literal in upper case", "$FF+1", "256"},
    {"upper-case words", "10 DIV 3 + MAX(1,2)", "5"},
    {"blanks are optional", "  2 *  ( 3+4 )  ", "14"},
};
// Results print with ten significant digits and switch to exponent form beyond that.
INSTANTIATE_TEST_SUITE_P(Arithmetic, ExpressionCases, ::testing::ValuesIn(kArithmetic), ksntest::CaseName());

// not flips only the lowest bit: not 2 = 3, not -1 = -2, and not not 300 = 300. A logical result
// of 0 or 1 prints as False or True, and other values print as numbers. "if" tests only the low
// eight bits of its condition, so 256 counts as false and 257 as true.
const Case kLogic[] = {
    {"equality", "1 = 1", "True"},
    {"inequality", "1 = 2", "False"},
    {"not of zero", "not 0", "True"},
    {"not of one", "not 1", "False"},
    {"not of two is no boolean", "not 2", "3"},
    {"not of a negative", "not -1", "-2"},
    {"two not cancel", "not not 300", "300"},
    {"three not are one", "not not not 0", "True"},
    {"not binds looser than comparison", "not 1 = 2", "True"},
    {"bitwise and shown as boolean", "1 and 2", "False"},
    {"bitwise and beyond 0 and 1", "3 and 7", "3"},
    {"bitwise or", "1 or 2", "3"},
    {"or of truth values", "1 or 0", "True"},
    {"xor", "1 xor 1", "False"},
    {"comparisons bind tighter than and", "1 < 2 and 2 < 3", "True"},
    {"arithmetic binds tighter than comparison", "1+1=2", "True"},
    {"greater", "2 > 1", "True"},
    {"greater or equal", "1 >= 1", "True"},
    {"less or equal", "1 <= 1", "True"},
    {"less", "1 < 1", "False"},
    {"not equal", "1 <> 2", "True"},
    {"in with numbers is equality", "3 in 3", "True"},
    {"boolean inside arithmetic is a number", "(1 = 1) + 1", "2"},
    {"bracketed comparison stays boolean", "(1 = 1)", "True"},
    {"if takes the second argument", "if(1, 2, 3)", "2"},
    {"if takes the third argument", "if(0, 2, 3)", "3"},
    {"if looks at the low eight bits", "if(256, 2, 3)", "3"},
    {"if with a low bit set", "if(257, 2, 3)", "2"},
    {"if with a comparison", "if(2 > 1, 10, 20)", "10"},
};
INSTANTIATE_TEST_SUITE_P(Logic, ExpressionCases, ::testing::ValuesIn(kLogic), ksntest::CaseName());

// String constants are lower-cased when compiled, so 'abc' = 'ABC'. "in" splits the right side at
// commas without trimming, so ' b' matches but 'b' does not. Only =, <, >, <=, >= and in accept
// strings; any other operator, a number beside a string, or a function argument is rejected with
// the operator's or function's name.
const Case kStrings[] = {
    {"constants are lower-cased", "'abc' = 'ABC'", "True"},
    {"item of a list", "'b' in 'a,b,c'", "True"},
    {"items are not trimmed", "'b' in 'a, b,c'", "False"},
    {"item with its blank", "' b' in 'a, b,c'", "True"},
    {"not in the list", "'d' in 'a,b,c'", "False"},
    {"byte-wise less", "'abc' < 'abd'", "True"},
    {"byte-wise greater", "'b' > 'a'", "True"},
    {"greater or equal of equal texts", "'ab' >= 'ab'", "True"},
    {"less or equal", "'a' <= 'b'", "True"},
    {"prefix is less", "'ab' < 'abc'", "True"},
    {"empty strings", "'' = ''", "True"},
    {"a string is a value", "'abc'", "'abc'"},
    {"string comparison in a logical expression", "('a' = 'a') and ('b' = 'b')", "True"},
    {"no addition of strings", "'a' + 'b'", "error: + is not a valid string operand"},
    {"no not-equal of strings", "'a' <> 'b'", "error: <> is not a valid string operand"},
    {"no string beside a number", "'a' = 1", "error: = is not a valid string operand"},
    {"no string as function argument", "sqrt('a')", "error: sqrt is not a valid string operand"},
};
INSTANTIATE_TEST_SUITE_P(Strings, ExpressionCases, ::testing::ValuesIn(kStrings), ksntest::CaseName());

// Notable rules: round takes halves to even and trunc cuts toward zero, intpower rounds its
// exponent (3.4 to 3, giving 8), and randg with zero deviation returns its mean. random appears
// twice in the last row and is called each time.
const Case kFunctions[] = {
    {"max", "max(1,2)", "2"},
    {"min", "min(1,2)", "1"},
    {"pi", "pi", "3.141592654"},
    {"sqr", "sqr(3)", "9"},
    {"sqrt", "sqrt(16)", "4"},
    {"abs", "abs(-3)", "3"},
    {"round halves to even", "round(2.5)", "2"},
    {"round of an odd half", "round(3.5)", "4"},
    {"round of a negative half", "round(-2.5)", "-2"},
    {"trunc toward zero", "trunc(-2.7)", "-2"},
    {"exp", "exp(0)", "1"},
    {"ln", "ln(exp(2))", "2"},
    {"log10", "log10(1000)", "3"},
    {"logN", "logN(2, 8)", "3"},
    {"power", "power(2,10)", "1024"},
    {"pow", "pow(9,0.5)", "3"},
    {"intpower rounds the exponent", "intpower(2, 3.4)", "8"},
    {"intpower with a negative exponent", "intpower(2,-2)", "0.25"},
    {"sin", "sin(0)", "0"},
    {"cos", "cos(0)", "1"},
    {"tan", "tan(pi/4)", "1"},
    {"arcsin", "arcsin(1)", "1.570796327"},
    {"arccos", "arccos(1)", "0"},
    {"arctan2", "arctan2(1,1)", "0.7853981634"},
    {"sinh", "sinh(1)", "1.175201194"},
    {"cosh", "cosh(0)", "1"},
    {"tanh", "tanh(0)", "0"},
    {"arcsinh", "arcsinh(0)", "0"},
    {"arccosh", "arccosh(1)", "0"},
    {"arctanh", "arctanh(0.5)", "0.5493061443"},
    {"degtorad", "degtorad(180)", "3.141592654"},
    {"radtodeg", "radtodeg(pi)", "180"},
    {"nested calls", "max(min(1,2), 0)", "1"},
    {"expression arguments", "max((1+2)*3, 4)", "9"},
    {"randg without deviation is the mean", "randg(5, 0)", "5"},
    {"random lies in [0, 1)", "(random >= 0) and (random < 1)", "True"},
};
INSTANTIATE_TEST_SUITE_P(Functions, ExpressionCases, ::testing::ValuesIn(kFunctions), ksntest::CaseName());

// Three hundred hex digits give a value far beyond the double range. The expected message repeats
// the literal in full, so both strings are built from the same text.
const std::string kLongHex = "$" + std::string(300, 'f');
const std::string kLongHexError = "error: Floating point overflow in " + kLongHex;

// Error texts name the operator, function or literal that failed. logn(1, 8) divides by ln 1 = 0
// but is reported as an overflow. mod rounds 0.4 to 0 before dividing. "!=" is no operator, so
// after 5 it reads as a second operand.
const Case kErrors[] = {
    {"unclosed bracket", "(1+2", "error: Unequal brackets"},
    {"unopened bracket", "1+2)", "error: Unequal brackets"},
    {"brackets in the wrong order", ")1(", "error: Unequal brackets"},
    {"empty brackets", "()", "error: Empty brackets ()"},
    {"random takes no brackets", "random()", "error: Empty brackets ()"},
    {"two bracketed parts", "(1)(2)", "error: Missing operand between )("},
    {"bracket then constant", "(1) 2", "error: Missing operand between ) and constant/variable"},
    {"bracket then variable", "(1) x", "error: Missing operand between ) and constant/variable"},
    {"constant then bracket", "2(1)", "error: Missing operand between constant/variable and ("},
    {"named constant then bracket", "pi(1)", "error: Missing operand between constant/variable and ("},
    {"unknown function", "foo(1)", "error: foo is an unknown function"},
    {"two variables", "a b", "error: a two space limited variables/constants"},
    {"two numbers", "1 2", "error: 1 two space limited variables/constants"},
    {"two strings", "'x' 'y'", "error: 'x' two space limited variables/constants"},
    {"pairs of symbols are no operators", "5 != 120", "error: 5 two space limited variables/constants"},
    {"missing right operand", "1 +", "error: Syntax error: function or operand has too few arguments"},
    {"missing left operand", "* 2", "error: Syntax error: function or operand has too few arguments"},
    {"two operators", "1 * * 2", "error: Syntax error: function or operand has too few arguments"},
    {"too few arguments", "max(1)", "error: Syntax error: function or operand has too few arguments"},
    {"function without brackets", "sin", "error: Syntax error: function or operand has too few arguments"},
    {"empty argument", "max(1,)", "error: Syntax error: function or operand has too few arguments"},
    {"too many arguments", "max(1,2,3)", "error: Syntax error in expression max(1,2,3)"},
    {"operand after postfix", "5! 3", "error: Syntax error in expression 5! 3"},
    {"function after constant", "pi sin(1)", "error: Syntax error in expression pi sin(1)"},
    {"assignment to a constant", "1 := 2", "error: Syntax error in expression 1 := 2"},
    {"separator outside a call", "1, 2", "error: Can not find operand/function"},
    {"separator in brackets", "(1, 2)", "error: Can not find operand/function"},
    {"unterminated string", "'abc", "error: Unterminated string constant in expression 'abc"},
    {"division by zero", "1/0", "error: Division by zero in /"},
    {"integer division by zero", "1 div 0", "error: Division by zero in div"},
    {"remainder by a divisor that rounds to zero", "5 mod 0.4", "error: Division by zero in mod"},
    {"logarithm of zero", "ln(0)", "error: Division by zero in ln"},
    {"logarithm of a negative", "ln(-1)", "error: Invalid floating point operation in ln"},
    {"decimal logarithm of a negative", "log10(-1)", "error: Invalid floating point operation in log10"},
    {"logarithm to base one", "logn(1, 8)", "error: Floating point overflow in logn"},
    {"square root of a negative", "sqrt(-1)", "error: Invalid floating point operation in sqrt"},
    {"arcsine outside its domain", "arcsin(2)", "error: Invalid floating point operation in arcsin"},
    {"exponential overflow", "exp(1000)", "error: Floating point overflow in exp"},
    {"product overflow", "1e308*10", "error: Floating point overflow in *"},
    {"literal overflow", "1e400", "error: Floating point overflow in 1e400"},
    {"zero to a negative power", "0^-1", "error: Division by zero in ^"},
    {"zero to a negative integer literal", "0^2-0^-2", "error: Division by zero in ^"},
    {"root of a negative base", "(-8)^(1/3)", "error: Invalid floating point operation in ^"},
    {"factorial beyond the double range", "171!", "error: Floating point overflow in !"},
    {"huge factorial argument", "1e15!", "error: Floating point overflow in !"},
    {"bitwise operand beyond 64 bits", "1e300 and 1", "error: Invalid floating point operation in and"},
    {"hex constant beyond the double range", kLongHex.c_str(), kLongHexError.c_str()},
};
INSTANTIATE_TEST_SUITE_P(Errors, ExpressionCases, ::testing::ValuesIn(kErrors), ksntest::CaseName());

// Collects variable names in the order the parser lists them, for comparison with expected lists.
QList<QString> Names(const QList<TGeneratedVariable*>& vars)
{
    QList<QString> names;
    for (const TGeneratedVariable* v : vars)
        names.append(v->Name());
    return names;
}

TEST(ExprParser, VariablesAreSetBeforeEvaluation)
{
    TExpressionParser parser;
    // Variable names are lower-cased and listed in order of first appearance, hence "a", "b".
    const int i = parser.AddExpression("A + b * 2");
    QList<TGeneratedVariable*> vars;
    parser.GetExpressionVars(i, vars);
    ASSERT_EQ(Names(vars), (QList<QString>{"a", "b"}));
    vars[0]->SetAsFloat(1);
    vars[1]->SetAsFloat(3);
    // Values are read when the expression is evaluated: 1 + 3*2 = 7, then 1 + 0.5*2 = 2 after b
    // changes.
    EXPECT_EQ(parser.Evaluate(i), 7);
    vars[1]->SetAsFloat(0.5);
    EXPECT_EQ(parser.AsString(i), "2");
}

TEST(ExprParser, ExpressionVarsNameOnlyTheCurrentExpressionsVariables)
{
    // As the script engine uses it: every directive adds its expression, sets the variables it uses and
    // clears the expressions again.
    TExpressionParser parser;
    QList<TGeneratedVariable*> vars;
    // A variable compared with a string constant; its value is set only after compiling.
    int i = parser.AddExpression("name = 'x'");
    parser.GetExpressionVars(i, vars);
    ASSERT_EQ(Names(vars), QList<QString>{"name"});
    // The value is given with its quotes, as the script holds it, and lower-cased like a constant,
    // so it equals 'x'.
    vars[0]->SetAsString("'X'");
    EXPECT_EQ(parser.AsString(i), "True");
    parser.ClearExpressions();

    i = parser.AddExpression("count > 1");
    // The same vars list is reused. GetExpressionVars leaves in it only the new expression's
    // variable, not name from the cleared expression.
    parser.GetExpressionVars(i, vars);
    EXPECT_EQ(Names(vars), QList<QString>{"count"});
    vars[0]->SetAsFloat(2);
    EXPECT_EQ(parser.AsString(i), "True");

    // Every variable generated so far, the one of the cleared expression included.
    parser.GetGeneratedVars(vars);
    // GetGeneratedVars lists every variable ever created, in creation order, including those whose
    // expressions were cleared.
    EXPECT_EQ(Names(vars), (QList<QString>{"name", "count"}));
}

TEST(ExprParser, StringVariables)
{
    TExpressionParser parser;
    const int eq = parser.AddExpression("v = 'abc'");
    const int in = parser.AddExpression("v in 'x,abc'");
    const int less = parser.AddExpression("v < 'b'");
    // Compiling "v + 1" succeeds while v's kind is unknown; the string check happens at
    // evaluation.
    const int plus = parser.AddExpression("v + 1");
    const int alone = parser.AddExpression("v");
    QList<TGeneratedVariable*> vars;
    parser.GetExpressionVars(eq, vars);
    ASSERT_EQ(vars.size(), 1);
    TGeneratedVariable* v = vars[0];

    // Setting a quoted text makes the variable a string; the stored value is lower-cased, as the
    // comparisons below rely on.
    v->SetAsString("'ABC'");   // as the script holds it, quotes included
    EXPECT_EQ(v->Kind(), TGeneratedVariable::vkString);
    EXPECT_EQ(parser.AsString(eq), "True");
    EXPECT_EQ(parser.AsString(in), "True");
    EXPECT_EQ(parser.AsString(less), "True");
    // A bare string expression shows its value quoted and lower-cased, while Evaluate gives NaN
    // because it has no number.
    EXPECT_EQ(parser.AsString(alone), "'abc'");
    EXPECT_TRUE(std::isnan(parser.Evaluate(alone)));
    try {
        parser.AsString(plus);
        FAIL() << "a string in an addition was accepted";
    } catch (const EParserException& e) {
        EXPECT_EQ(e.Message(), "+ is not a valid string operand");
    }

    // The same variable holding a number again.
    v->SetAsFloat(4);
    EXPECT_EQ(v->Kind(), TGeneratedVariable::vkNumber);
    EXPECT_EQ(parser.AsString(plus), "5");
    EXPECT_THROW(parser.AsString(eq), EParserException);
}

TEST(ExprParser, ArithmeticErrorsOfVariablesSurfaceOnEvaluation)
{
    TExpressionParser parser;
    // Compiling cannot divide by x, so the zero divisor is only found when Evaluate runs.
    const int i = parser.AddExpression("1/x");   // compiles: x is not known yet
    QList<TGeneratedVariable*> vars;
    parser.GetExpressionVars(i, vars);
    vars[0]->SetAsFloat(0);
    try {
        parser.Evaluate(i);
        FAIL() << "division by zero gave a value";
    } catch (const EParserException& e) {
        EXPECT_EQ(e.Message(), "Division by zero in /");
    }
    vars[0]->SetAsFloat(4);
    // After the error the expression is still usable: with x = 4, 1/4 = 0.25.
    EXPECT_EQ(parser.Evaluate(i), 0.25);
}

TEST(ExprParser, ConstantPartsAreComputedWhenCompiled)
{
    TExpressionParser parser;
    // 1/0 is a constant part, so it is computed while compiling and throws, even though x makes
    // the whole expression variable. A failed compile adds no expression.
    EXPECT_THROW(parser.AddExpression("x + 1/0"), EParserException);
    EXPECT_EQ(parser.ExpressionCount(), 0);

    // A folded comparison keeps its boolean text.
    const int i = parser.AddExpression("2 > 1");
    // Folding "2 > 1" into a constant still keeps the boolean kind, so it prints True, not 1.
    EXPECT_EQ(parser.AsString(i), "True");
}

TEST(ExprParser, Assignment)
{
    TExpressionParser parser;
    // An assignment creates the variable, stores the value and returns it: a = 5.
    const int i = parser.AddExpression("a := 2 + 3");
    QList<TGeneratedVariable*> vars;
    parser.GetExpressionVars(i, vars);
    ASSERT_EQ(Names(vars), QList<QString>{"a"});
    EXPECT_EQ(parser.AsString(i), "5");
    EXPECT_EQ(vars[0]->AsFloat(), 5);

    // The assignment inside the brackets runs before the right operand is read, so b is 4 on both
    // sides: 16.
    const int j = parser.AddExpression("(b := 4) * b");
    EXPECT_EQ(parser.AsString(j), "16");

    const int k = parser.AddExpression("s := 'Text'");
    // The assigned constant is lower-cased. The expression shows it quoted, while the variable's
    // AsString gives the bare text.
    EXPECT_EQ(parser.AsString(k), "'text'");
    parser.GetExpressionVars(k, vars);
    EXPECT_EQ(vars[0]->Kind(), TGeneratedVariable::vkString);
    EXPECT_EQ(vars[0]->AsString(), "text");
}

TEST(ExprParser, SameTextKeepsItsIndex)
{
    TExpressionParser parser;
    const int a = parser.AddExpression("1 + x");
    const int b = parser.AddExpression("2 * x");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Expression texts are compared case-insensitively, so "1 + X" finds the existing index 0 and
    // adds nothing.
    EXPECT_EQ(parser.AddExpression("1 + X"), a);
    EXPECT_EQ(parser.ExpressionCount(), 2);

    // Clearing removes all expressions and restarts indexing at 0, so an old index evaluates to
    // NaN and the next expression gets index 0 again.
    parser.ClearExpressions();
    EXPECT_EQ(parser.ExpressionCount(), 0);
    EXPECT_TRUE(std::isnan(parser.Evaluate(a)));
    EXPECT_EQ(parser.AddExpression("2 * x"), 0);

    // The variable survived the clearing with its value.
    QList<TGeneratedVariable*> vars;
    // Only x was ever created, so the list holds exactly one variable, the same object before and
    // after clearing.
    parser.GetGeneratedVars(vars);
    ASSERT_EQ(vars.size(), 1);
    vars[0]->SetAsFloat(3);
    parser.ClearExpressions();
    parser.GetGeneratedVars(vars);
    EXPECT_EQ(vars[0]->AsFloat(), 3);
    // A new expression naming x picks up the surviving variable with its value 3.
    EXPECT_EQ(parser.AsString(parser.AddExpression("x")), "3");
}

TEST(ExprParser, EmptyTextAndInvalidIndex)
{
    TExpressionParser parser;
    // Empty or blank text compiles to nothing and returns -1 instead of throwing.
    EXPECT_EQ(parser.AddExpression(""), -1);
    EXPECT_EQ(parser.AddExpression("   "), -1);
    // Any index outside the current expressions, -1 included, evaluates to NaN and shows as "NaN",
    // and it has no variables.
    EXPECT_TRUE(std::isnan(parser.Evaluate(-1)));
    EXPECT_TRUE(std::isnan(parser.Evaluate(5)));
    EXPECT_EQ(parser.AsString(-1), "NaN");
    QList<TGeneratedVariable*> vars;
    parser.GetExpressionVars(-1, vars);
    EXPECT_TRUE(vars.isEmpty());
}

TEST(ExprParser, RandomIsEvaluatedEachTime)
{
    TExpressionParser parser;
    const int i = parser.AddExpression("random");
    bool differs = false;
    const double first = parser.Evaluate(i);
    // Up to 20 further evaluations; one different value is enough to show random was not folded
    // into a constant.
    for (int n = 0; n < 20 && !differs; ++n)
        differs = parser.Evaluate(i) != first;
    EXPECT_TRUE(differs) << "a varying function was folded into a constant";
}

TEST(ExprParser, CommaAsDecimalSeparator)
{
    // With "," as decimal separator, the parser switches its argument separator to ";".
    TExpressionParser parser(QLatin1Char(','));
    EXPECT_EQ(parser.ArgSeparator(), QLatin1Char(';'));
    // "1,5" is the number 1.5, so max(1.5; 2) = 2.
    EXPECT_EQ(parser.AsString(parser.AddExpression("max(1,5; 2)")), "2");
    // Results keep "." so that the engine reads them back the same way everywhere.
    EXPECT_EQ(parser.AsString(parser.AddExpression("1,25 * 1")), "1.25");
    try {
        // With a comma separator, "1,2" is a single number, so max gets one argument and fails
        // with too few arguments.
        parser.AddExpression("max(1,2)");   // one argument: the number 1.2
        FAIL() << "a comma separated arguments";
    } catch (const EParserException& e) {
        EXPECT_EQ(e.Message(), "Syntax error: function or operand has too few arguments");
    }
}

TEST(ExprParser, ProcessLocaleDoesNotChangeNumbers)
{
    const QLocale before;
    // The C numeric locale is saved as a std::string because the pointer setlocale returns may be
    // overwritten by later calls.
    const std::string numericBefore = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The German locale uses a comma for decimals. setlocale returns null when that locale is not
    // installed, and the test then runs with only the Qt default changed.
    const bool commaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    TExpressionParser parser;
    const QString shown = parser.AsString(parser.AddExpression("max(1.5, 0.25)"));
    // Both locales are restored before the expectation, so a failure does not leave the process in
    // a changed locale.
    std::setlocale(LC_NUMERIC, numericBefore.c_str());
    QLocale::setDefault(before);
    EXPECT_EQ(shown, "1.5") << (commaLocale ? "with a comma locale" : "(no de_DE locale installed)");
}

TEST(ExprParser, WhiteSpaceOtherThanBlankIsNoSeparator)
{
    // A tab is a token of its own, hence a variable, hence two operands in a row.
    EXPECT_EQ(Show("1 +\t2"), "error: \t two space limited variables/constants");
}

TEST(ExprParser, DeepNestingIsAnErrorNotACrash)
{
    // 5000 nested brackets are rejected with an error message rather than recursing without bound.
    const QString brackets = QString(5000, QLatin1Char('(')) + "1" + QString(5000, QLatin1Char(')'));
    EXPECT_EQ(Show(brackets), "error: Expression nested too deeply");

    QString chain = "1";
    for (int i = 0; i < 5000; ++i)
        chain += "+1";
    // A flat chain of 5000 additions also counts as too deep, so the limit applies to operator
    // chains as well as brackets.
    EXPECT_EQ(Show(chain), "error: Expression nested too deeply");

    QString moderate = "1";
    for (int i = 0; i < 500; ++i)
        moderate += "+1";
    // 500 additions stay within the limit and give 1 + 500 = 501, so the limit lies between 500
    // and 5000 operations.
    EXPECT_EQ(Show(moderate), "501");
}

// FormatNumber is static, and prints ten significant digits with "." whatever the locale.
TEST(ExprParser, FormatNumber)
{
    EXPECT_EQ(TExpressionParser::FormatNumber(0.1), "0.1");
    EXPECT_EQ(TExpressionParser::FormatNumber(-1234567.5), "-1234567.5");
    // Small values use exponent form with a two-digit exponent.
    EXPECT_EQ(TExpressionParser::FormatNumber(1e-5), "1e-05");
    // 12345678901 rounds to ten digits, 1.234567890e+10, and the trailing zero is dropped.
    EXPECT_EQ(TExpressionParser::FormatNumber(12345678901.0), "1.23456789e+10");
}

} // namespace
