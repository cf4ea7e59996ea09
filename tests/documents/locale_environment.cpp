// Runs the whole suite under the locale named by HALVORN_TEST_LOCALE, when set. ctest runs the
// suite once as it is and once under de_DE.UTF-8, whose decimal separator is a comma: every
// number the documents write or read must come out the same.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

class LocaleEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* wanted = std::getenv("HALVORN_TEST_LOCALE");
        if (wanted == nullptr || *wanted == '\0')
            return;
        ASSERT_NE(std::setlocale(LC_ALL, wanted), nullptr)
            << "the locale " << wanted << " is not installed; scripts/install-deps.sh installs it";
        ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",")
            << "the locale " << wanted << " does not use a decimal comma";
    }
};

[[maybe_unused]] ::testing::Environment* const kLocaleEnvironment =
    ::testing::AddGlobalTestEnvironment(new LocaleEnvironment);

}  // namespace
