#pragma once
// Names parameterised test rows after their `name` field, so a failing row reads as what it shows:
//   INSTANTIATE_TEST_SUITE_P(Cases, MyTest, ::testing::ValuesIn(kCases), ksntest::CaseName());
// A row without a `name` field (a combination, a plain value) says how it reads:
//   ksntest::CaseName([](const auto& p) { return std::string(std::get<0>(p).name) + "_Normal"; })
// Every run of characters other than ASCII letters and digits becomes one '_'; a name that comes out
// the same as an earlier row's of the instantiation gets the row's index appended.
#include <QByteArray>
#include <QString>
#include <set>
#include <string>
#include <utility>

namespace ksntest {

// Letters and digits of the text, every run of other characters as one '_', none at either end.
inline std::string PrintableName(const std::string& text)
{
    std::string n;
    bool gap = false;
    for (char ch : text) {
        const bool keep = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
        if (!keep) {
            gap = true;
            continue;
        }
        if (gap && !n.empty())
            n += '_';
        gap = false;
        n += ch;
    }
    return n;
}

inline std::string NameText(const char* s) { return s ? s : ""; }
inline std::string NameText(const std::string& s) { return s; }
inline std::string NameText(const QString& s) { return s.toStdString(); }
inline std::string NameText(const QByteArray& s) { return s.toStdString(); }

// A name not given to an earlier row of the instantiation being registered. GoogleTest names the rows
// of one instantiation in order from index 0, once for each test of the suite.
inline std::string UniqueRowName(std::string name, size_t index)
{
    static std::set<std::string> taken;
    if (index == 0)
        taken.clear();
    if (name.empty())
        name = "case";
    while (!taken.insert(name).second)
        name += "_" + std::to_string(index);
    return name;
}

struct ParamNameField {
    template <class Param>
    std::string operator()(const Param& param) const
    {
        return NameText(param.name);
    }
};

template <class NameOf = ParamNameField>
struct CaseName {
    CaseName() = default;
    explicit CaseName(NameOf nameOf) : m_nameOf(std::move(nameOf)) {}

    template <class Info>
    std::string operator()(const Info& info) const
    {
        return UniqueRowName(PrintableName(NameText(m_nameOf(info.param))), info.index);
    }

private:
    NameOf m_nameOf;
};

} // namespace ksntest
