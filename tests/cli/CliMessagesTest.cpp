// kotobane-rewrite's messages in the terminal's own locale: the system's reasons in its language and
// encoding, the program's CP932 texts (pair targets, the pair list's messages) in that encoding too,
// and in the C locale the CP932 bytes as they are.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempFolder.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace fs = std::filesystem;

namespace {

std::string Utf8(std::u8string_view text) {
    return std::string(text.begin(), text.end());
}

struct Locale {
    const char* name;
    bool japanese;  // the C library's messages are Japanese
    bool utf8;      // CP932 text is shown as UTF-8
};

void PrintTo(const Locale& locale, std::ostream* out) {
    *out << locale.name;
}

const Locale kLocales[] = {
    {"C", false, false},
    {"C.UTF-8", false, true},
    {"ja_JP.UTF-8", true, true},
};

class CliMessages : public testing::TestWithParam<Locale> {
protected:
    void SetUp() override {
        // A locale that is not installed would quietly fall back to C.
        const char* found = std::setlocale(LC_ALL, GetParam().name);
        std::setlocale(LC_ALL, "C");
        ASSERT_NE(found, nullptr) << GetParam().name
                                  << " is not installed; tools/install-deps.sh generates it";
    }

    void Save(const std::string& name, const std::string& bytes) const {
        std::ofstream(FDir / name, std::ios::binary) << bytes;
    }

    // The tool's status and standard error, run in the folder under the test's locale.
    std::pair<int, std::string> Run(const std::string& args) const {
        const fs::path err = FDir / ".err";
        const std::string command =
            "cd '" + FDir.string() + "' && env -u LANGUAGE LC_ALL=" + GetParam().name +
            " '" KOTOBANE_REWRITE_EXE "' " + args + " < /dev/null > /dev/null 2> '" + err.string() + "'";
        const int raw = std::system(command.c_str());
        std::ifstream in(err, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
    }

    // A text of the program's (given twice, as UTF-8 and as characters) as the locale's terminal
    // shows it: UTF-8, or the CP932 bytes as they are.
    std::string Shown(std::u8string_view utf8, std::u16string_view text) const {
        return GetParam().utf8 ? Utf8(utf8) : Cp932FromUnicode(text);
    }

    testsupport::TempFolder FFolder{"kotobane-cli-messages-"};
    const fs::path& FDir = FFolder.Dir();
};

TEST_P(CliMessages, TheSystemsReasonsInTheLocalesLanguage) {
    const bool ja = GetParam().japanese;
    Save("pairs.txt", "a=b\r\n");
    fs::create_directory(FDir / "folder");
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"-p pairs.txt missing.txt",
         "kotobane-rewrite: cannot read input 'missing.txt': " +
             (ja ? Utf8(u8"そのようなファイルやディレクトリはありません") : "No such file or directory")},
        {"-p pairs.txt folder", "kotobane-rewrite: cannot read input 'folder': " +
                                    (ja ? Utf8(u8"ディレクトリです") : "Is a directory")},
        {"-p missing.txt",
         "kotobane-rewrite: cannot read pair file 'missing.txt': " +
             (ja ? Utf8(u8"そのようなファイルやディレクトリはありません") : "No such file or directory")},
    };
    for (const auto& c : cases) {
        const auto [status, err] = Run(c.args);
        EXPECT_EQ(status, 1) << c.args;
        EXPECT_EQ(err, c.message + "\n") << c.args;
    }
}

TEST_P(CliMessages, ATagWithAnEqualsSignInTheTerminalsEncoding) {
    Save("in.txt", "{$a=b} {$ok}");
    const auto [status, err] = Run("--tags in.txt");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err,
              "kotobane-rewrite: a tag cannot become a row: " +
                  Shown(u8"キーは等号記号（“=”）を含めません。", u"キーは等号記号（“=”）を含めません。") +
                  "\n");
}

TEST_P(CliMessages, CountsNameTheTargetsInTheTerminalsEncoding) {
    Save("in.txt", Cp932FromUnicode(u"{$名前} {$名前}"));
    Save("pairs.txt", Cp932FromUnicode(u"{$名前}=かな\r\n表=x\r\n"));
    const auto [status, err] = Run("-p pairs.txt --count in.txt");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "in.txt: pair 1 '" + Shown(u8"{$名前}", u"{$名前}") + "': 2\nin.txt: pair 2 '" +
                       Shown(u8"表", u"表") + "': 0\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, CliMessages, testing::ValuesIn(kLocales),
                         [](const testing::TestParamInfo<Locale>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
