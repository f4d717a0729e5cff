#pragma once
// Names parameterised test rows after their `name` field, so a failing row reads as what it shows:
//   INSTANTIATE_TEST_SUITE_P(Cases, MyTest, ::testing::ValuesIn(kCases), ksntest::CaseName());
#include <cctype>
#include <string>

namespace ksntest {

struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    }
};

} // namespace ksntest
