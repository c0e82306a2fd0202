// The manual pages against the programs they describe: the options each page describes are exactly
// the options of the program's --help, and the page carries the version that --version prints.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kotobane/Version.h"

namespace {

struct Program {
    std::string name;
    std::string path;
};

// "name=path|name=path", as the build names the programs.
std::vector<Program> Programs() {
    std::vector<Program> programs;
    std::stringstream list(KOTOBANE_PROGRAMS);
    std::string entry;
    while (std::getline(list, entry, '|')) {
        const auto eq = entry.find('=');
        programs.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
    }
    return programs;
}

std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The option words of a piece of text: "-x" and "--long-name".
void AddOptions(const std::string& text, std::set<std::string>& into) {
    static const std::regex option(R"((^|[\s,])(--?[a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        into.insert((*it)[2].str());
}

// The options --help describes: the head of every line that starts, indented, with a dash.
std::set<std::string> HelpOptions(const std::string& help) {
    std::set<std::string> options;
    std::istringstream lines(help);
    std::string line;
    static const std::regex head(R"(^\s+(-\S.*?)(\s{2,}|$))");
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_search(line, m, head)) AddOptions(m[1].str(), options);
    return options;
}

// The roff source as text: font changes dropped, "\-" as "-".
std::string PlainRoff(std::string line) {
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(line, std::regex(R"(\\-)"), "-");
}

// The options the page describes: the tag line after every .TP of its OPTIONS section.
std::set<std::string> PageOptions(const std::string& page) {
    std::set<std::string> options;
    std::istringstream lines(page);
    std::string line;
    bool inOptions = false;
    bool tagNext = false;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH", 0) == 0) inOptions = line.find("OPTIONS") != std::string::npos;
        if (!inOptions) continue;
        if (tagNext) AddOptions(PlainRoff(line), options);
        tagNext = line.rfind(".TP", 0) == 0;
    }
    return options;
}

}  // namespace

TEST(ManPages, DescribeExactlyTheOptionsOfHelp) {
    const std::vector<Program> programs = Programs();
    ASSERT_FALSE(programs.empty());
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::set<std::string> help = HelpOptions(Output("'" + program.path + "' --help"));
        EXPECT_TRUE(help.count("--help") && help.count("--version"));
        const std::string page = Read(std::string(KOTOBANE_MAN_FOLDER) + "/" + program.name + ".1");
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(PageOptions(page), help);
    }
}

TEST(ManPages, CarryTheVersionThatVersionPrints) {
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        EXPECT_EQ(Output("'" + program.path + "' --version"), program.name + " " KOTOBANE_VERSION "\n");
        const std::string page = Read(std::string(KOTOBANE_MAN_FOLDER) + "/" + program.name + ".1");
        EXPECT_NE(page.find("\"Kotobane " KOTOBANE_VERSION "\""), std::string::npos);
    }
}
