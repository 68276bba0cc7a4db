// Every validation figure within its tolerance, in both solver modes: one test per case, which
// checks each of its figures. A figure the table lists as a known failure that misses makes the
// test a skip with the reason, as long as every other figure of the case passes.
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
    ASSERT_EQ(r.figures.size(), c.figures.size());
    std::string known;
    for (size_t i = 0; i < c.figures.size(); ++i) {
        const CaseFigure& figure = c.figures[i];
        const FigureResult& f = r.figures[i];
        SCOPED_TRACE(figure.name);
        if (!f.pass() && !figure.knownFailure.empty()) {
            known += figure.name + " fails as the table says: " + figure.knownFailure + " (cold " +
                     std::to_string(f.modes[0].figure) + ", warm " + std::to_string(f.modes[1].figure) +
                     ", answer " + std::to_string(f.answer) + "); ";
            continue;
        }
        EXPECT_TRUE(f.modes[0].pass) << figure.quantity << ": cold " << f.modes[0].figure << ", answer "
                                     << f.answer;
        EXPECT_TRUE(f.modes[1].pass) << figure.quantity << ": warm " << f.modes[1].figure << ", answer "
                                     << f.answer;
    }
    if (!known.empty() && !HasFailure()) {
        GTEST_SKIP() << known;
    }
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
