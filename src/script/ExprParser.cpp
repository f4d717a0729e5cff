/*
 * Compiles text expressions into postfix step lists and runs them. TExprCompiler lower-cases and
 * tokenizes the text, and any unknown word becomes a new variable of the parser. It then rewrites
 * sign runs and repeated "not", checks neighbouring tokens, and builds a tree by precedence.
 * Constant subtrees are folded and the tree is flattened into Push, Load, Call and Store steps.
 * TExpressionParser owns every word, caches compiled expressions by lower-cased text and hands out
 * their indexes; Evaluate and AsString run those steps on a value stack. Arithmetic faults become
 * EParserException naming the operation.
 */
#include "script/ExprParser.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

// Raised by the arithmetic routines; the evaluator turns it into an EParserException that names the
// operation. Results that are not finite are never handed on: a division by zero or a logarithm of a
// negative number would otherwise flow into later expressions as "inf" or "nan".
struct FloatFault {
    // Invalid covers NaN results and integer conversions out of range; Apply maps each kind to its
    // own message.
    enum Kind { Invalid, Overflow, ZeroDivide } kind;
};

using NumFunc = double (*)(const double* a);
using StrFunc = bool (*)(const QByteArray& a, const QByteArray& b);

enum class OpForm { Function, Prefix, Postfix, Binary };

// A number or a string, told apart by isString alone. A string keeps num at 0 and a number keeps
// str empty.
struct Value {
    double num = 0;
    QString str;
    bool isString = false;

    static Value Number(double v) { Value r; r.num = v; return r; }
    static Value String(const QString& s) { Value r; r.str = s; r.isString = true; return r; }
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Words

EParserException::EParserException(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TExprWord::TExprWord(const QString& name, WordType type, int argCount, bool isOperator, int priority)
    : m_name(name), m_type(type), m_argCount(argCount), m_isOperator(isOperator), m_priority(priority)
{
}

TExprWord::~TExprWord() = default;

TGeneratedVariable::TGeneratedVariable(const QString& name)
    : TExprWord(name, WordType::Variable)
{
}

// Switching to a number clears any earlier string, so Kind alone tells which of the two is
// current.
void TGeneratedVariable::SetAsFloat(double value)
{
    m_kind = vkNumber;
    m_value = value;
    m_string.clear();
}

// Strips one leading quote, and a trailing quote only when a leading one was there; the rest is
// stored lower-cased. So 'Abc' is stored as abc, while a text without a leading quote keeps its
// trailing one.
void TGeneratedVariable::SetAsString(const QString& text)
{
    QString s = text;
    if (s.startsWith(QLatin1Char('\''))) {
        s.remove(0, 1);
        if (s.endsWith(QLatin1Char('\'')))
            s.chop(1);
    }
    m_kind = vkString;
    m_value = 0;
    m_string = s.toLower();
}

namespace {

// Functions and operators alike. The form decides how the compiler reads the word, and isOperator
// is true for every form but Function. The assignment is the only word with a null func, and it
// never reaches Apply.
class TFunction : public TExprWord {
public:
    TFunction(const QString& name, int argCount, OpForm form, int priority, NumFunc func)
        : TExprWord(name, WordType::Function, argCount, form != OpForm::Function, priority),
          m_form(form), m_func(func)
    {
    }
    OpForm Form() const { return m_form; }
    NumFunc Func() const { return m_func; }
    // IsBoolean makes AsString print results as True or False. IsVarying keeps Fold from computing
    // the call once at compile time. IsAssignment makes ParseExpression build a Store instead of a
    // call.
    virtual bool IsBoolean() const { return false; }
    virtual bool IsVarying() const { return false; }
    virtual bool IsAssignment() const { return false; }
    // The comparison of two strings, for operators that have one.
    virtual StrFunc StringFunc() const { return nullptr; }

private:
    OpForm m_form;
    NumFunc m_func;
};

class TBooleanFunction : public TFunction {
public:
    using TFunction::TFunction;
    bool IsBoolean() const override { return true; }
};

class TVaryingFunction : public TFunction {
public:
    using TFunction::TFunction;
    bool IsVarying() const override { return true; }
};

// A binary comparison that also accepts two strings, compared through strFunc.
class TLogicalStringOper : public TBooleanFunction {
public:
    TLogicalStringOper(const QString& name, int priority, NumFunc func, StrFunc strFunc)
        : TBooleanFunction(name, 2, OpForm::Binary, priority, func), m_strFunc(strFunc)
    {
    }
    StrFunc StringFunc() const override { return m_strFunc; }

private:
    StrFunc m_strFunc;
};

// ":=" has the highest priority number of all words (200), so its right side takes in every other
// operator.
class TAssignment : public TFunction {
public:
    TAssignment() : TFunction(QStringLiteral(":="), 2, OpForm::Binary, 200, nullptr) {}
    bool IsAssignment() const override { return true; }
};

// A named number (pi). AddToken turns it into a Constant item that carries its value.
class TDoubleConstant : public TExprWord {
public:
    TDoubleConstant(const QString& name, double value) : TExprWord(name, WordType::Constant), m_value(value) {}
    double ConstValue() const { return m_value; }

private:
    double m_value;
};

class TLeftBracket : public TExprWord {
public:
    TLeftBracket() : TExprWord(QStringLiteral("("), WordType::LeftBracket) {}
};

class TRightBracket : public TExprWord {
public:
    TRightBracket() : TExprWord(QStringLiteral(")"), WordType::RightBracket) {}
};

class TComma : public TExprWord {
public:
    // Carries the argument separator the parser chose, so its name is "," or ";".
    explicit TComma(QChar separator) : TExprWord(QString(separator), WordType::Comma) {}
};

// ---------------------------------------------------------------------------------------------------
// Arithmetic

constexpr double kEpsilon = 1e-30;

// Rounds to the nearest integer, halves to even (the default rounding mode), into 64 bits.
int64_t RoundInt64(double x)
{
    const double r = std::nearbyint(x);
    // The bounds are -2^63 and 2^63. The negated test also rejects NaN, so NaN or an out-of-range
    // value raises Invalid instead of reaching an undefined conversion.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw FloatFault{FloatFault::Invalid};
    return static_cast<int64_t>(r);
}

double Bool(bool b) { return b ? 1.0 : 0.0; }

double IntPower(double base, double exponent)
{
    // Exponents beyond 2^62 give 0, 1 or an overflow anyway; the general power gets them right.
    if (!(std::fabs(exponent) < 4.6e18))
        return std::pow(base, exponent);
    const int64_t n = static_cast<int64_t>(exponent);
    if (n < 0 && base == 0)
        throw FloatFault{FloatFault::ZeroDivide};
    // |n| is below 4.6e18, which is below 2^63, so negating n cannot overflow.
    uint64_t e = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
    double result = 1, factor = base;
    // Square-and-multiply over the bits of |n|. For 3^5, e is 101 in binary: result takes factor
    // 3, factor becomes 9 and then 81, and result becomes 243. The factor is squared only while
    // bits remain.
    while (e) {
        if (e & 1)
            result *= factor;
        e >>= 1;
        if (e)
            factor *= factor;
    }
    // A negative exponent inverts the product: 2^-3 gives 1/8.
    return n < 0 ? 1 / result : result;
}

double Power(double base, double exponent)
{
    // Any base raised to the power 0 gives 1 here, without calling pow.
    if (exponent == 0)
        return 1;
    // 0 raised to a negative power is reported as a division by zero rather than left to pow's
    // infinity.
    if (base == 0 && exponent < 0)
        throw FloatFault{FloatFault::ZeroDivide};
    return std::pow(base, exponent);
}

double Factorial(double x)
{
    // The argument is rounded first, and anything up to 1 after rounding gives 1: 0!, 1! and (-3)!
    // are all 1, and 2.6! is 3! = 6.
    const double n = std::nearbyint(x);
    if (n <= 1.1)
        return 1;
    // A loop rather than recursion: a huge argument overflows after 171 steps instead of exhausting the
    // stack.
    double result = 1;
    for (double i = 2; i <= n; ++i) {
        result *= i;
        if (std::isinf(result))
            throw FloatFault{FloatFault::Overflow};
    }
    return result;
}

double Logarithm(double x, double (*log)(double))
{
    // Only zero is caught here. A negative argument makes the log return NaN, which Apply reports
    // as an invalid operation.
    if (x == 0)
        throw FloatFault{FloatFault::ZeroDivide};
    return log(x);
}

double Divide(double a, double b)
{
    if (b == 0)
        throw FloatFault{FloatFault::ZeroDivide};
    return a / b;
}

double IntDiv(double x, double y)
{
    // Both operands are rounded half to even, and the quotient truncates toward zero: 7.5 div 2 is
    // 8 div 2 = 4, and -7 div 2 is -3.
    const int64_t a = RoundInt64(x), b = RoundInt64(y);
    if (b == 0)
        throw FloatFault{FloatFault::ZeroDivide};
    if (b == -1)
        return -static_cast<double>(a);   // the one quotient that does not fit 64 bits
    return static_cast<double>(a / b);
}

double IntMod(double x, double y)
{
    // The remainder takes the sign of the dividend: -7 mod 3 is -1. A divisor of -1 returns 0
    // directly, so % is never asked for the one quotient that does not fit 64 bits.
    const int64_t a = RoundInt64(x), b = RoundInt64(y);
    if (b == 0)
        throw FloatFault{FloatFault::ZeroDivide};
    if (b == -1)
        return 0;
    return static_cast<double>(a % b);
}

// Box-Muller transform: two uniform numbers give one normally distributed sample, scaled by stdDev
// and shifted by mean.
double RandomGauss(double mean, double stdDev)
{
    auto* gen = QRandomGenerator::global();
    const double u1 = 1.0 - gen->generateDouble();   // (0, 1]: the logarithm stays finite
    const double u2 = gen->generateDouble();
    return mean + stdDev * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// String comparisons run on the UTF-8 bytes: byte-wise and case-sensitive.
bool StrIn(const QByteArray& a, const QByteArray& b)
{
    // b is split at every comma without trimming. So 'b' in 'a,b' is true, but 'b' in 'a, b' is
    // false because the item there is " b".
    for (const QByteArray& item : b.split(','))
        if (item == a)
            return true;
    return false;
}

// varying marks results that change from call to call. The constructor makes such entries
// TVaryingFunction, so Fold leaves them for run time.
struct FunctionDef {
    const char* name;
    int argCount;
    NumFunc func;
    bool varying;
};

// Each lambda reads its arguments from a[0] upward. Apply copies them into a four-slot array, and
// no entry takes more than three.
const FunctionDef kFunctions[] = {
    {"random", 0, [](const double*) { return QRandomGenerator::global()->generateDouble(); }, true},
    {"randg", 2, [](const double* a) { return RandomGauss(a[0], a[1]); }, true},
    {"exp", 1, [](const double* a) { return std::exp(a[0]); }, false},
    {"ln", 1, [](const double* a) { return Logarithm(a[0], std::log); }, false},
    {"log10", 1, [](const double* a) { return Logarithm(a[0], std::log10); }, false},
    {"logn", 2, [](const double* a) { return std::log(a[1]) / std::log(a[0]); }, false},
    {"sqr", 1, [](const double* a) { return a[0] * a[0]; }, false},
    {"sqrt", 1, [](const double* a) { return std::sqrt(a[0]); }, false},
    {"abs", 1, [](const double* a) { return std::fabs(a[0]); }, false},
    {"round", 1, [](const double* a) { return std::nearbyint(a[0]); }, false},
    {"trunc", 1, [](const double* a) { return std::trunc(a[0]); }, false},
    {"power", 2, [](const double* a) { return Power(a[0], a[1]); }, false},
    {"pow", 2, [](const double* a) { return Power(a[0], a[1]); }, false},
    {"intpower", 2, [](const double* a) { return IntPower(a[0], std::nearbyint(a[1])); }, false},
    {"max", 2, [](const double* a) { return std::max(a[0], a[1]); }, false},
    {"min", 2, [](const double* a) { return std::min(a[0], a[1]); }, false},
    {"sin", 1, [](const double* a) { return std::sin(a[0]); }, false},
    {"cos", 1, [](const double* a) { return std::cos(a[0]); }, false},
    {"tan", 1, [](const double* a) { return std::tan(a[0]); }, false},
    {"arcsin", 1, [](const double* a) { return std::asin(a[0]); }, false},
    {"arccos", 1, [](const double* a) { return std::acos(a[0]); }, false},
    {"arctan2", 2, [](const double* a) { return std::atan2(a[0], a[1]); }, false},
    {"sinh", 1, [](const double* a) { return std::sinh(a[0]); }, false},
    {"cosh", 1, [](const double* a) { return std::cosh(a[0]); }, false},
    {"tanh", 1, [](const double* a) { return std::tanh(a[0]); }, false},
    {"arcsinh", 1, [](const double* a) { return std::asinh(a[0]); }, false},
    {"arccosh", 1, [](const double* a) { return std::acosh(a[0]); }, false},
    {"arctanh", 1, [](const double* a) { return std::atanh(a[0]); }, false},
    {"degtorad", 1, [](const double* a) { return a[0] * (std::numbers::pi / 180.0); }, false},
    {"radtodeg", 1, [](const double* a) { return a[0] * (180.0 / std::numbers::pi); }, false},
    {"if", 3, [](const double* a) { return (RoundInt64(a[0]) & 0xff) != 0 ? a[1] : a[2]; }, false},
};

// A lower priority number binds tighter. boolean makes AsString print the result as True or False.
// A non-null strFunc turns the operator into a TLogicalStringOper.
struct OperatorDef {
    const char* name;
    OpForm form;
    int priority;
    NumFunc func;
    bool boolean;
    StrFunc strFunc;   // comparisons that also take two strings
};

// ">=" and "<=" allow a tolerance of kEpsilon, and "=" and "in" hold within it. "not" takes the
// low byte and flips bit 0, so not 1 is 0, not 0 is 1 and not 2 is 3. "and", "or" and "xor" work
// bitwise on the rounded 64-bit integers.
const OperatorDef kOperators[] = {
    {"!", OpForm::Postfix, 10, [](const double* a) { return Factorial(a[0]); }, false, nullptr},
    {"%", OpForm::Postfix, 10, [](const double* a) { return a[0] * 0.01; }, false, nullptr},
    {"in", OpForm::Binary, 10, [](const double* a) { return Bool(std::fabs(a[0] - a[1]) < kEpsilon); }, true,
     StrIn},
    {"^", OpForm::Binary, 20, [](const double* a) { return Power(a[0], a[1]); }, false, nullptr},
    {"*", OpForm::Binary, 30, [](const double* a) { return a[0] * a[1]; }, false, nullptr},
    {"/", OpForm::Binary, 30, [](const double* a) { return Divide(a[0], a[1]); }, false, nullptr},
    {"div", OpForm::Binary, 30, [](const double* a) { return IntDiv(a[0], a[1]); }, false, nullptr},
    {"mod", OpForm::Binary, 30, [](const double* a) { return IntMod(a[0], a[1]); }, false, nullptr},
    {"+", OpForm::Binary, 40, [](const double* a) { return a[0] + a[1]; }, false, nullptr},
    {"-", OpForm::Binary, 40, [](const double* a) { return a[0] - a[1]; }, false, nullptr},
    {">", OpForm::Binary, 50, [](const double* a) { return Bool(a[0] > a[1]); }, true,
     [](const QByteArray& a, const QByteArray& b) { return a > b; }},
    {">=", OpForm::Binary, 50, [](const double* a) { return Bool(a[0] + kEpsilon >= a[1]); }, true,
     [](const QByteArray& a, const QByteArray& b) { return a >= b; }},
    {"<=", OpForm::Binary, 50, [](const double* a) { return Bool(a[1] + kEpsilon >= a[0]); }, true,
     [](const QByteArray& a, const QByteArray& b) { return a <= b; }},
    {"<", OpForm::Binary, 50, [](const double* a) { return Bool(!(a[0] >= a[1])); }, true,
     [](const QByteArray& a, const QByteArray& b) { return a < b; }},
    {"=", OpForm::Binary, 50, [](const double* a) { return Bool(std::fabs(a[0] - a[1]) < kEpsilon); }, true,
     [](const QByteArray& a, const QByteArray& b) { return a == b; }},
    {"<>", OpForm::Binary, 50, [](const double* a) { return Bool(std::fabs(a[0] - a[1]) > kEpsilon); }, true,
     nullptr},
    {"not", OpForm::Prefix, 60,
     [](const double* a) { return static_cast<double>((RoundInt64(a[0]) % 256) ^ 1); }, true, nullptr},
    {"or", OpForm::Binary, 70, [](const double* a) { return static_cast<double>(RoundInt64(a[0]) | RoundInt64(a[1])); },
     true, nullptr},
    {"and", OpForm::Binary, 70,
     [](const double* a) { return static_cast<double>(RoundInt64(a[0]) & RoundInt64(a[1])); }, true, nullptr},
    {"xor", OpForm::Binary, 70,
     [](const double* a) { return static_cast<double>(RoundInt64(a[0]) ^ RoundInt64(a[1])); }, true, nullptr},
};

// ---------------------------------------------------------------------------------------------------
// Evaluation

struct Step {
    // One instruction of the stack machine; each op uses only the field marked with its name.
    enum Op { Push, Load, Call, Store } op = Push;
    Value value;                              // Push
    TGeneratedVariable* var = nullptr;        // Load, Store
    const TFunction* fn = nullptr;            // Call
};

// Reads the argc values starting at args, in order. Two strings go to the string comparison. A mix
// of string and number, or strings for a word without a string comparison, raises an error. A
// non-finite result or a FloatFault becomes an EParserException naming the function.
Value Apply(const TFunction* fn, const Value* args)
{
    const int argc = fn->ArgCount();
    int strings = 0;
    for (int i = 0; i < argc; ++i)
        strings += args[i].isString ? 1 : 0;
    if (strings > 0) {
        if (strings == argc && fn->StringFunc())
            return Value::Number(Bool(fn->StringFunc()(args[0].str.toUtf8(), args[1].str.toUtf8())));
        throw EParserException(fn->Name() + QStringLiteral(" is not a valid string operand"));
    }
    double a[4] = {0, 0, 0, 0};
    for (int i = 0; i < argc; ++i)
        a[i] = args[i].num;
    // fault is set on every path that reaches the switch: from the classified result or from the
    // caught FloatFault.
    FloatFault::Kind fault;
    try {
        const double r = fn->Func()(a);
        if (std::isfinite(r))
            return Value::Number(r);
        // A NaN result, as sqrt(-1) gives, counts as Invalid. An infinity, as exp(1000) gives,
        // counts as Overflow.
        fault = std::isnan(r) ? FloatFault::Invalid : FloatFault::Overflow;
    } catch (const FloatFault& f) {
        fault = f.kind;
    }
    switch (fault) {
    case FloatFault::ZeroDivide:
        throw EParserException(QStringLiteral("Division by zero in ") + fn->Name());
    case FloatFault::Overflow:
        throw EParserException(QStringLiteral("Floating point overflow in ") + fn->Name());
    case FloatFault::Invalid:
        break;
    }
    throw EParserException(QStringLiteral("Invalid floating point operation in ") + fn->Name());
}

void Assign(TGeneratedVariable* var, const Value& v)
{
    if (v.isString) {
        // Already without quotes and lower-cased; SetAsString would strip a quote that belongs to it.
        var->SetAsString(QLatin1Char('\'') + v.str + QLatin1Char('\''));
    } else {
        var->SetAsFloat(v.num);
    }
}

// Each Push or Load adds one value, and each Call replaces its argc arguments with one result. So
// reserving steps.size() slots is always enough, and a step list from Flatten leaves its result on
// top.
Value Run(const std::vector<Step>& steps)
{
    std::vector<Value> stack;
    stack.reserve(steps.size());
    for (const Step& step : steps) {
        switch (step.op) {
        case Step::Push:
            stack.push_back(step.value);
            break;
        case Step::Load:
            stack.push_back(step.var->Kind() == TGeneratedVariable::vkString ? Value::String(step.var->AsString())
                                                                            : Value::Number(step.var->AsFloat()));
            break;
        case Step::Call: {
            const int argc = step.fn->ArgCount();
            // The arguments are the last argc values, oldest first, which is the order Flatten
            // emitted them in. Apply reads them in place, so the result is taken before the
            // arguments are popped.
            Value r = Apply(step.fn, stack.data() + stack.size() - argc);
            stack.resize(stack.size() - argc);
            stack.push_back(std::move(r));
            break;
        }
        case Step::Store:
            // Store leaves the value on the stack, so an assignment is also the expression's
            // result: x := 3 evaluates to 3.
            Assign(step.var, stack.back());
            break;
        }
    }
    return stack.back();
}

// ---------------------------------------------------------------------------------------------------
// Compiling

struct Node {
    // depth counts the levels from a node down, with leaves at 1. Finish raises it from the
    // children and enforces kMaxNesting.
    enum Type { Const, Var, Call, Assign } type = Const;
    Value value;                              // Const
    bool boolean = false;                     // Const: folded from a boolean operation
    TGeneratedVariable* var = nullptr;        // Var; Assign: the target
    const TFunction* fn = nullptr;            // Call
    std::vector<std::unique_ptr<Node>> args;  // Call; Assign: the value
    int depth = 1;
};
using NodePtr = std::unique_ptr<Node>;

// A token classified by the word it names. Rewrite and CheckNeighbours work on the flat list of
// these before parsing starts.
struct Item {
    enum Type { Number, String, Constant, Variable, Function, Prefix, Postfix, Binary, LeftBracket, RightBracket,
                Separator };

    Item(Type t, const QString& tokenText) : type(t), text(tokenText) {}

    Type type;
    QString text;
    Value value;                       // Number, String, Constant
    bool integerLiteral = false;       // Number written without a decimal separator
    TExprWord* word = nullptr;

    bool IsOperand() const { return type == Number || type == String || type == Constant || type == Variable; }
    // Leaves out variables, so CheckNeighbours can report a variable before "(" as an unknown
    // function instead.
    bool IsPlainConstant() const { return type == Number || type == String || type == Constant; }
    const TFunction* Fn() const { return static_cast<const TFunction*>(word); }
};

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Lower case only, because Tokenize lower-cases the text first: $FF is read as $ff.
bool IsHexDigit(QChar c)
{
    return IsAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// Characters that pair up into one token ("<=", "<>", ">=" are operators; "==", "&&", "!=" ... are not).
bool IsPairSymbol(QChar c)
{
    return c == QLatin1Char('!') || c == QLatin1Char('&') || c == QLatin1Char('|') || c == QLatin1Char('<') ||
           c == QLatin1Char('>') || c == QLatin1Char('=');
}

} // namespace

// The steps of one expression, whether its result is boolean, and each variable it loads or
// stores, listed once in order of first use.
struct TExpressionParser::Compiled {
    QString text;
    std::vector<Step> steps;
    bool boolean = false;
    QList<TGeneratedVariable*> vars;
};

// Used for one text only; it holds that text's token list and the parse position within it.
class TExprCompiler {
public:
    TExprCompiler(TExpressionParser& parser, const QString& text) : m_parser(parser), m_text(text) {}

    std::unique_ptr<TExpressionParser::Compiled> Compile();

private:
    void Tokenize();
    void AddToken(const QString& token);
    void CheckBrackets() const;
    void Rewrite();
    void CheckNeighbours() const;
    NodePtr ParseExpression(int limit);
    NodePtr ParseOperand();
    NodePtr ParseFunction(const Item& item);
    void Fold(Node& node) const;
    void Flatten(const Node& node, TExpressionParser::Compiled& out) const;

    [[noreturn]] void SyntaxError() const
    {
        throw EParserException(QStringLiteral("Syntax error in expression ") + m_text);
    }
    [[noreturn]] static void TooFewArguments()
    {
        throw EParserException(QStringLiteral("Syntax error: function or operand has too few arguments"));
    }
    [[noreturn]] static void CannotFind() { throw EParserException(QStringLiteral("Can not find operand/function")); }

    TExpressionParser& m_parser;
    QString m_text;
    std::vector<Item> m_items;
    // Index of the next item that ParseExpression or ParseOperand consumes.
    size_t m_pos = 0;
    // Current ParseExpression recursion depth, kept by that function's Guard.
    int m_nesting = 0;
};

// Compiling, folding and flattening recurse along the expression's nesting; bounding it keeps a
// pathological expression (thousands of brackets or a chain of thousands of operators) from
// exhausting the stack.
constexpr int kMaxNesting = 1000;

[[noreturn]] static void NestingError()
{
    throw EParserException(QStringLiteral("Expression nested too deeply"));
}

// Recomputes depth from the children. A left-to-right chain such as 1+1+...+1 grows one level per
// operator, so it is rejected past 1000 even without brackets.
static NodePtr Finish(NodePtr node)
{
    for (const NodePtr& arg : node->args)
        node->depth = std::max(node->depth, arg->depth + 1);
    if (node->depth > kMaxNesting)
        NestingError();
    return node;
}

std::unique_ptr<TExpressionParser::Compiled> TExprCompiler::Compile()
{
    Tokenize();
    // Only a text of spaces yields no items. The caller treats the null result as "no expression".
    if (m_items.empty())
        return nullptr;
    CheckBrackets();
    Rewrite();
    CheckNeighbours();

    // The largest limit lets every operator in.
    NodePtr root = ParseExpression(std::numeric_limits<int>::max());
    if (m_pos < m_items.size()) {
        // Only a separator can stop the outermost level early: brackets are balanced.
        CannotFind();
    }
    // Folding comes before flattening, so folded subtrees become single Push steps.
    Fold(*root);

    auto compiled = std::make_unique<TExpressionParser::Compiled>();
    compiled->text = m_text;
    // Boolean only when the root itself is a boolean operation or a constant folded from one. 1 +
    // (a > b) counts as a number.
    compiled->boolean = (root->type == Node::Const && root->boolean) || (root->type == Node::Call && root->fn->IsBoolean());
    Flatten(*root, *compiled);
    return compiled;
}

void TExprCompiler::Tokenize()
{
    // The lower-cased copy is what gets tokenized, so words, hex digits and the exponent mark
    // match in lower case, and string constants come out lower-cased as well.
    const QString s = m_text.toLower();
    const QChar dec = m_parser.m_decimalSeparator;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // at returns a null QChar past the end, which none of the tests below accepts, so look-ahead
    // needs no bounds check.
    auto at = [&](qsizetype k) { return k < n ? s[k] : QChar(); };

    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        if (c == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        // A number may start with the decimal separator when a digit follows: with "." as
        // separator, ".5" is 0.5.
        if (IsAsciiDigit(c) || (c == dec && IsAsciiDigit(at(i + 1)))) {
            while (IsAsciiDigit(at(i)))
                ++i;
            bool integer = true;
            if (at(i) == dec) {
                integer = false;
                ++i;
                while (IsAsciiDigit(at(i)))
                    ++i;
            }
            // The exponent is taken only when a digit follows the "e" and its optional sign. In
            // "2e" the e is left to start a word token.
            if (at(i) == QLatin1Char('e')) {
                qsizetype k = i + 1;
                if (at(k) == QLatin1Char('+') || at(k) == QLatin1Char('-'))
                    ++k;
                if (IsAsciiDigit(at(k))) {
                    i = k;
                    while (IsAsciiDigit(at(i)))
                        ++i;
                }
            }
            Item item{Item::Number, s.mid(start, i - start)};
            QByteArray digits = item.text.toLatin1();
            // from_chars always expects ".", so the configured separator is swapped for it: with
            // "," as separator, "1,5" becomes "1.5".
            digits.replace(dec.toLatin1(), '.');
            double v = 0;
            const auto res = std::from_chars(digits.constData(), digits.constData() + digits.size(), v);
            // A literal out of range, such as 1e400, makes from_chars fail and is reported as an
            // overflow.
            if (res.ec != std::errc() || !std::isfinite(v))
                throw EParserException(QStringLiteral("Floating point overflow in ") + item.text);
            item.value = Value::Number(v);
            item.integerLiteral = integer;
            m_items.push_back(std::move(item));
            continue;
        }
        // "$" followed by hex digits is a hex number: $1f gives 1 * 16 + 15 = 31. The value is
        // built up in a double and checked for overflow at the end.
        if (c == QLatin1Char('$') && IsHexDigit(at(i + 1))) {
            double v = 0;
            ++i;
            while (IsHexDigit(at(i))) {
                const QChar h = s[i++];
                v = v * 16 + (IsAsciiDigit(h) ? h.unicode() - '0' : h.unicode() - 'a' + 10);
            }
            Item item{Item::Number, s.mid(start, i - start)};
            if (!std::isfinite(v))
                throw EParserException(QStringLiteral("Floating point overflow in ") + item.text);
            item.value = Value::Number(v);
            item.integerLiteral = true;
            m_items.push_back(std::move(item));
            continue;
        }
        if (c == QLatin1Char('\'')) {
            // A string runs to the next quote; no escape for a quote inside it is recognised.
            // item.value holds the text without its quotes.
            const qsizetype close = s.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                throw EParserException(QStringLiteral("Unterminated string constant in expression ") + m_text);
            i = close + 1;
            Item item{Item::String, s.mid(start, i - start)};
            item.value = Value::String(s.mid(start + 1, close - start - 1));
            m_items.push_back(std::move(item));
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            ++i;
            while (at(i).isLetter() || IsAsciiDigit(at(i)) || at(i) == QLatin1Char('_'))
                ++i;
        } else if ((c == QLatin1Char(':') && at(i + 1) == QLatin1Char('=')) || (IsPairSymbol(c) && IsPairSymbol(at(i + 1)))) {
            i += 2;
        } else {
            // Any other character is a token on its own.
            ++i;
        }
        AddToken(s.mid(start, i - start));
    }
}

// A word token: a known word, or a new variable that stays known from now on.
void TExprCompiler::AddToken(const QString& token)
{
    // An unknown token becomes a variable registered in the parser, so the name stays known to
    // every later expression, even if this compile fails.
    TExprWord* word = m_parser.FindWord(token);
    if (!word)
        word = m_parser.AddVariable(token);
    Item item{Item::Variable, token};
    item.word = word;
    switch (word->Type()) {
    case TExprWord::WordType::LeftBracket: item.type = Item::LeftBracket; break;
    case TExprWord::WordType::RightBracket: item.type = Item::RightBracket; break;
    case TExprWord::WordType::Comma: item.type = Item::Separator; break;
    case TExprWord::WordType::Variable: item.type = Item::Variable; break;
    case TExprWord::WordType::Constant:
        item.type = Item::Constant;
        item.value = Value::Number(static_cast<TDoubleConstant*>(word)->ConstValue());
        break;
    case TExprWord::WordType::Function:
        switch (item.Fn()->Form()) {
        case OpForm::Function: item.type = Item::Function; break;
        case OpForm::Prefix: item.type = Item::Prefix; break;
        case OpForm::Postfix: item.type = Item::Postfix; break;
        case OpForm::Binary: item.type = Item::Binary; break;
        }
        break;
    }
    m_items.push_back(std::move(item));
}

// Stops at the first ")" that has no "(" before it, which leaves depth negative. So ")(" is caught
// even though the counts match.
void TExprCompiler::CheckBrackets() const
{
    int depth = 0;
    for (const Item& item : m_items) {
        if (item.type == Item::LeftBracket)
            ++depth;
        else if (item.type == Item::RightBracket && --depth < 0)
            break;
    }
    if (depth != 0)
        throw EParserException(QStringLiteral("Unequal brackets"));
}

void TExprCompiler::Rewrite()
{
    // The hidden words are taken by position, which the constructor fills in the order prefix
    // minus, prefix plus, integer power.
    TExprWord* prefixMinus = m_parser.m_hiddenWords[0].get();
    TExprWord* prefixPlus = m_parser.m_hiddenWords[1].get();
    TExprWord* intPower = m_parser.m_hiddenWords[2].get();

    std::vector<Item> out;
    out.reserve(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        Item item = m_items[i];
        // An empty output counts as an opening bracket, so a sign at the very start is a prefix.
        const Item::Type prev = out.empty() ? Item::LeftBracket : out.back().type;
        const bool signPosition = prev == Item::LeftBracket || prev == Item::Separator || prev == Item::Binary ||
                                  prev == Item::Prefix;
        // A sign run counts as a prefix after "(", a separator or another operator. In "2 * - + -
        // 3" the run after "*" holds two minuses and vanishes, giving 2 * 3. In "2 * -3" one
        // prefix minus remains.
        if (item.type == Item::Binary && signPosition &&
            (item.text == QLatin1String("+") || item.text == QLatin1String("-"))) {
            // A run of signs collapses into one minus or nothing.
            bool negative = false;
            size_t j = i;
            for (; j < m_items.size() && m_items[j].type == Item::Binary &&
                   (m_items[j].text == QLatin1String("+") || m_items[j].text == QLatin1String("-"));
                 ++j)
                negative ^= m_items[j].text == QLatin1String("-");
            i = j - 1;
            if (!negative && j < m_items.size())
                continue;
            // A lone "+" at the end keeps its place so that the missing operand is reported.
            item.type = Item::Prefix;
            // Prefix signs have priority 10, tighter than "^" (20), so -2^2 is (-2)^2 = 4.
            item.word = negative ? prefixMinus : prefixPlus;
            item.text = item.word->Name();
            out.push_back(std::move(item));
            continue;
        }
        if (item.type == Item::Prefix && item.text == QLatin1String("not")) {
            // "not not x" is x itself, not (x mod 256) xor 1 xor 1.
            size_t j = i;
            while (j < m_items.size() && m_items[j].type == Item::Prefix && m_items[j].text == QLatin1String("not"))
                ++j;
            const bool odd = (j - i) % 2 == 1;
            i = j - 1;
            // An odd run of "not" keeps one and an even run is dropped. A run that reaches the end
            // of the list keeps one, so the missing operand is reported.
            if (odd || j == m_items.size())
                out.push_back(std::move(item));
            continue;
        }
        // "^" directly before an integer literal takes the hidden word that calls IntPower, so
        // 2^10 multiplies by squaring instead of calling pow. 2^-3 still goes to Power, because a
        // sign stands between.
        if (item.type == Item::Binary && item.text == QLatin1String("^") && i + 1 < m_items.size() &&
            m_items[i + 1].type == Item::Number && m_items[i + 1].integerLiteral) {
            item.word = intPower;
        }
        out.push_back(std::move(item));
    }
    m_items = std::move(out);
}

void TExprCompiler::CheckNeighbours() const
{
    // Rejects impossible neighbour pairs with a specific message before parsing. Other misplaced
    // tokens surface later as parser errors.
    for (size_t i = 0; i + 1 < m_items.size(); ++i) {
        const Item& a = m_items[i];
        const Item& b = m_items[i + 1];
        if (a.type == Item::LeftBracket && b.type == Item::RightBracket)
            throw EParserException(QStringLiteral("Empty brackets ()"));
        if (a.type == Item::RightBracket && b.type == Item::LeftBracket)
            throw EParserException(QStringLiteral("Missing operand between )("));
        if (a.type == Item::RightBracket && b.IsOperand())
            throw EParserException(QStringLiteral("Missing operand between ) and constant/variable"));
        if (a.IsPlainConstant() && b.type == Item::LeftBracket)
            throw EParserException(QStringLiteral("Missing operand between constant/variable and ("));
        // The order of the tests matters: a variable before "(" is a name that AddToken did not
        // know. This test has to come before the general operand-pair test.
        if (a.type == Item::Variable && b.type == Item::LeftBracket)
            throw EParserException(a.text + QStringLiteral(" is an unknown function"));
        if (a.IsOperand() && b.IsOperand())
            throw EParserException(a.text + QStringLiteral(" two space limited variables/constants"));
    }
}

// Operators of equal priority apply from left to right; a lower priority number binds tighter. The loop
// takes every operator whose priority number is below `limit`, so the right operand of an operator of
// priority p runs up to the next operator whose number is not lower than p.
NodePtr TExprCompiler::ParseExpression(int limit)
{
    // The Guard restores m_nesting on every exit, including when an exception unwinds the stack.
    struct Guard {
        int& n;
        explicit Guard(int& counter) : n(counter) { ++n; }
        ~Guard() { --n; }
    } guard(m_nesting);
    // This bounds recursion through brackets and prefix operators. Finish separately bounds the
    // tree depth that Fold and Flatten recurse on.
    if (m_nesting > kMaxNesting)
        NestingError();

    NodePtr left = ParseOperand();
    while (m_pos < m_items.size()) {
        const Item& item = m_items[m_pos];
        if (item.type == Item::RightBracket || item.type == Item::Separator)
            break;
        // After an operand only a binary or postfix operator may follow. A number, variable,
        // function or "(" there is a syntax error.
        if (item.type != Item::Binary && item.type != Item::Postfix)
            SyntaxError();
        const TFunction* fn = item.Fn();
        // In 1 + 2 * 3, the right side of "+" is parsed with limit 40. "*" (30) is below that
        // limit and is taken inside, giving 1 + (2 * 3). In 8 - 3 - 2, the inner call stops at the
        // second "-" (40 is not below 40), so the loop builds (8 - 3) - 2.
        if (fn->Priority() >= limit)
            break;
        ++m_pos;
        auto node = std::make_unique<Node>();
        // A postfix operator wraps the finished left operand: 3! + 1 is (3!) + 1.
        if (item.type == Item::Postfix) {
            node->type = Node::Call;
            node->fn = fn;
            node->args.push_back(std::move(left));
        } else if (fn->IsAssignment()) {
            // Only a variable may be assigned to: 2 := 3 is a syntax error.
            if (left->type != Node::Var)
                SyntaxError();
            node->type = Node::Assign;
            node->var = left->var;
            node->args.push_back(ParseExpression(fn->Priority()));
        } else {
            node->type = Node::Call;
            node->fn = fn;
            node->args.push_back(std::move(left));
            node->args.push_back(ParseExpression(fn->Priority()));
        }
        left = Finish(std::move(node));
    }
    return left;
}

// Reads one operand: a constant, a variable, a prefix operator with its operand, a bracketed
// expression or a function call.
NodePtr TExprCompiler::ParseOperand()
{
    if (m_pos >= m_items.size())
        TooFewArguments();
    const Item& item = m_items[m_pos];
    auto node = std::make_unique<Node>();
    switch (item.type) {
    case Item::Number:
    case Item::String:
    case Item::Constant:
        ++m_pos;
        node->type = Node::Const;
        node->value = item.value;
        return node;
    case Item::Variable:
        ++m_pos;
        node->type = Node::Var;
        node->var = static_cast<TGeneratedVariable*>(item.word);
        return node;
    case Item::Prefix:
        ++m_pos;
        node->type = Node::Call;
        node->fn = item.Fn();
        // The operand of a prefix operator stops at operators whose number is not below its own.
        // With "not" at 60, "not a = b" is not (a = b). With minus at 10, "-a * b" is (-a) * b.
        node->args.push_back(ParseExpression(item.Fn()->Priority()));
        return Finish(std::move(node));
    case Item::LeftBracket: {
        ++m_pos;
        NodePtr inner = ParseExpression(std::numeric_limits<int>::max());
        // The inner expression stops only at ")" or a separator. A separator here is a comma
        // outside a function's brackets, as in (1, 2).
        if (m_pos >= m_items.size() || m_items[m_pos].type != Item::RightBracket)
            CannotFind();   // a separator outside a function's brackets
        ++m_pos;
        return inner;
    }
    case Item::Function:
        ++m_pos;
        return ParseFunction(item);
    case Item::Separator:
        CannotFind();
    case Item::Binary:
    case Item::Postfix:
    case Item::RightBracket:
        break;
    }
    // A binary operator, postfix operator or ")" where an operand should stand, as in "(* 2)",
    // means an operand is missing.
    TooFewArguments();
}

NodePtr TExprCompiler::ParseFunction(const Item& item)
{
    const TFunction* fn = item.Fn();
    auto node = std::make_unique<Node>();
    node->type = Node::Call;
    node->fn = fn;
    // A function without arguments, such as random, takes no brackets, and random() is a syntax
    // error.
    if (fn->ArgCount() == 0)
        return node;
    if (m_pos >= m_items.size() || m_items[m_pos].type != Item::LeftBracket)
        TooFewArguments();
    ++m_pos;
    for (;;) {
        // Each argument is a full expression that stops at a separator or ")". The loop consumes
        // that token and ends after ")".
        node->args.push_back(ParseExpression(std::numeric_limits<int>::max()));
        if (m_pos >= m_items.size())
            TooFewArguments();
        if (m_items[m_pos++].type == Item::RightBracket)
            break;
    }
    if (static_cast<int>(node->args.size()) < fn->ArgCount())
        TooFewArguments();
    if (static_cast<int>(node->args.size()) > fn->ArgCount())
        SyntaxError();
    return Finish(std::move(node));
}

// Parts without variables and varying functions are computed once, here; so an arithmetic error of
// constants is a compile error.
void TExprCompiler::Fold(Node& node) const
{
    // Children are folded first, so constants collapse from the bottom up. In sin(pi/2) * x, pi/2
    // and then sin(...) become 1, while the product with x stays.
    for (NodePtr& arg : node.args)
        Fold(*arg);
    // Variables, assignments and varying calls stay as they are, though their arguments may still
    // have been folded.
    if (node.type != Node::Call || node.fn->IsVarying())
        return;
    std::vector<Value> values;
    for (const NodePtr& arg : node.args) {
        if (arg->type != Node::Const)
            return;
        values.push_back(arg->value);
    }
    // Apply may throw here, so 1/0 fails in AddExpression rather than at Evaluate.
    node.value = Apply(node.fn, values.data());
    node.boolean = node.fn->IsBoolean();
    node.type = Node::Const;
    node.fn = nullptr;
    node.args.clear();
}

// Post-order: arguments first, then the node itself. 1 + x * 2 becomes Push 1, Load x, Push 2,
// Call *, Call +.
void TExprCompiler::Flatten(const Node& node, TExpressionParser::Compiled& out) const
{
    for (const NodePtr& arg : node.args)
        Flatten(*arg, out);
    // A default Step is a Push, so a Const only needs its value filled in.
    Step step;
    switch (node.type) {
    case Node::Const:
        step.value = node.value;
        break;
    case Node::Var:
        step.op = Step::Load;
        step.var = node.var;
        break;
    case Node::Call:
        step.op = Step::Call;
        step.fn = node.fn;
        break;
    case Node::Assign:
        step.op = Step::Store;
        step.var = node.var;
        break;
    }
    // Load and Store steps record their variable, each variable once.
    if (step.var && !out.vars.contains(step.var))
        out.vars.append(step.var);
    out.steps.push_back(std::move(step));
}

// ---------------------------------------------------------------------------------------------------
// Parser

TExpressionParser::TExpressionParser(QChar decimalSeparator)
    : m_decimalSeparator(decimalSeparator),
      m_argSeparator(decimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(','))
{
    // Every word goes into m_words, which owns it. The argument separator is ";" when the decimal
    // separator is ",", so max(1,5; 2) has two arguments.
    auto add = [this](TExprWord* word) { m_words.Add(word); };
    add(new TLeftBracket);
    add(new TRightBracket);
    add(new TComma(m_argSeparator));
    add(new TDoubleConstant(QStringLiteral("pi"), std::numbers::pi));
    for (const FunctionDef& f : kFunctions) {
        const QString name = QString::fromLatin1(f.name);
        if (f.varying)
            add(new TVaryingFunction(name, f.argCount, OpForm::Function, 0, f.func));
        else
            add(new TFunction(name, f.argCount, OpForm::Function, 0, f.func));
    }
    for (const OperatorDef& o : kOperators) {
        const QString name = QString::fromLatin1(o.name);
        // Binary operators take two arguments; prefix and postfix ones take one.
        const int argc = o.form == OpForm::Binary ? 2 : 1;
        if (o.strFunc)
            add(new TLogicalStringOper(name, o.priority, o.func, o.strFunc));
        else if (o.boolean)
            add(new TBooleanFunction(name, argc, o.form, o.priority, o.func));
        else
            add(new TFunction(name, argc, o.form, o.priority, o.func));
    }
    add(new TAssignment);

    // Words the rewrite puts in place of a token: prefix signs and "^" before an integer literal.
    m_hiddenWords.emplace_back(new TFunction(QStringLiteral("-"), 1, OpForm::Prefix, 10,
                                             [](const double* a) { return -a[0]; }));
    m_hiddenWords.emplace_back(new TFunction(QStringLiteral("+"), 1, OpForm::Prefix, 10,
                                             [](const double* a) { return a[0]; }));
    m_hiddenWords.emplace_back(new TFunction(QStringLiteral("^"), 2, OpForm::Binary, 20,
                                             [](const double* a) { return IntPower(a[0], a[1]); }));
}

TExpressionParser::~TExpressionParser() = default;

TExprWord* TExpressList::Find(const QString& name) const
{
    // The lookup lower-cases the name, so words match regardless of case.
    const auto it = m_words.find(name.toLower());
    return it == m_words.end() ? nullptr : it->second.get();
}

void TExpressList::Add(TExprWord* word)
{
    // A word whose lower-cased name is already present replaces the earlier one, which reset
    // deletes.
    m_words[word->Name().toLower()].reset(word);
}

TExprWord* TExpressionParser::FindWord(const QString& name) const
{
    return m_words.Find(name);
}

TGeneratedVariable* TExpressionParser::AddVariable(const QString& name)
{
    // m_words takes ownership; m_variables keeps the variables in order of creation for
    // GetGeneratedVars.
    auto* var = new TGeneratedVariable(name.toLower());
    m_words.Add(var);
    m_variables.push_back(var);
    return var;
}

int TExpressionParser::AddExpression(const QString& text)
{
    if (text.trimmed().isEmpty())
        return -1;
    // The cache key is the lower-cased text, untrimmed. "A+1" and "a+1" share one index, but "
    // a+1" is compiled again. A compile error throws out of here and caches nothing.
    const QString key = text.toLower();
    const auto found = m_expressionIndex.find(key);
    if (found != m_expressionIndex.end())
        return found->second;

    TExprCompiler compiler(*this, text);
    std::unique_ptr<Compiled> compiled = compiler.Compile();
    if (!compiled)
        return -1;   // blanks only
    m_expressions.push_back(std::move(compiled));
    const int index = static_cast<int>(m_expressions.size()) - 1;
    m_expressionIndex[key] = index;
    return index;
}

const TExpressionParser::Compiled* TExpressionParser::ExpressionAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_expressions.size()))
        return nullptr;
    return m_expressions[index].get();
}

double TExpressionParser::Evaluate(int index)
{
    // An unknown index, or a result that is a string, gives NaN. Errors raised while running
    // propagate as EParserException.
    const Compiled* c = ExpressionAt(index);
    if (!c)
        return std::numeric_limits<double>::quiet_NaN();
    // The steps read the variables' current values, so variables must be set before the call.
    const Value v = Run(c->steps);
    return v.isString ? std::numeric_limits<double>::quiet_NaN() : v.num;
}

QString TExpressionParser::AsString(int index)
{
    const Compiled* c = ExpressionAt(index);
    if (!c)
        return FormatNumber(std::numeric_limits<double>::quiet_NaN());
    const Value v = Run(c->steps);
    if (v.isString)
        return QLatin1Char('\'') + v.str + QLatin1Char('\'');
    // True or False is printed only for a boolean root whose value lies within 0.1 of 1 or 0. "a
    // and b" with 2 and 3 gives 2 and prints as a number.
    if (c->boolean) {
        if (std::fabs(v.num - 1) < 0.1)
            return QStringLiteral("True");
        if (std::fabs(v.num) < 0.1)
            return QStringLiteral("False");
    }
    return FormatNumber(v.num);
}

QString TExpressionParser::FormatNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        value = 0;   // no "-0"
    // to_chars never looks at the C locale, which QCoreApplication sets from the environment.
    char buf[64];
    // Ten significant digits in general format: 1/3 prints 0.3333333333 and 1e20 prints 1e+20.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10);
    return QString::fromLatin1(buf, res.ptr - buf);
}

// Every variable ever created, in order of creation, including those from compiles that failed.
void TExpressionParser::GetGeneratedVars(QList<TGeneratedVariable*>& list) const
{
    list.clear();
    for (TGeneratedVariable* var : m_variables)
        list.append(var);
}

// Only the variables one expression uses; the list is empty for an unknown index.
void TExpressionParser::GetExpressionVars(int index, QList<TGeneratedVariable*>& list) const
{
    list.clear();
    if (const Compiled* c = ExpressionAt(index))
        list = c->vars;
}

// Drops compiled expressions and their cache while keeping words and variables. Numbering restarts
// at 0, so an old index finds nothing until a new expression takes it over.
void TExpressionParser::ClearExpressions()
{
    m_expressions.clear();
    m_expressionIndex.clear();
}

int TExpressionParser::ExpressionCount() const
{
    return static_cast<int>(m_expressions.size());
}
