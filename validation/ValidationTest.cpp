// Every validation case within its tolerance, in both solver modes: one test per case.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "ValidationCase.h"
#include "core/Console.h"

/// A case by its name in test listings.
void PrintTo(const ValidationCase& c, std::ostream* os) {
    *os << c.name;
}

namespace {

class Validation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(Validation, WithinItsTolerance) {
    console().level = ConsoleLevel::Info;
    const ValidationCase& c = GetParam();
    const CaseResult r = runValidationCase(c);
    ASSERT_TRUE(r.error.empty()) << r.error;
    if (!r.pass() && !c.knownFailure.empty()) {
        GTEST_SKIP() << "fails as the table says: " << c.knownFailure << " (cold " << r.modes[0].figure
                     << ", warm " << r.modes[1].figure << ", answer " << r.answer << ")";
    }
    EXPECT_TRUE(r.modes[0].pass) << c.quantity << ": cold " << r.modes[0].figure << ", answer " << r.answer;
    EXPECT_TRUE(r.modes[1].pass) << c.quantity << ": warm " << r.modes[1].figure << ", answer " << r.answer;
}

std::string caseName(const ::testing::TestParamInfo<ValidationCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Validation, ::testing::ValuesIn(validationCases()), caseName);

}  // namespace
