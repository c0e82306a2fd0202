// kotobane-rewrite over many files, run as a process: folders and patterns, what a file keeps,
// previews, backups, failures and the order of the output.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rewrite/Rewrite.h"
#include "tests/support/TempFolder.h"
#include "textutil/FileIo.h"

using namespace kotobane;

namespace fs = std::filesystem;

namespace {

// One run of the tool: status is the exit code, or -1 when the shell did not exit normally, and
// out and err hold the whole standard output and standard error.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// CP932 with CR LF, a trail byte 5C ("表" 95 5C), a byte that is no character (80) and no line
// break at the end.
const std::string kText = "<p>{$title}</p>\r\n\x95\x5C {$Title}\r\nbad \x80 byte\r\nsame\r\nsame\r\n{$x}";
// The fixture saves this as pairs.txt. It has two rows, each ending in CR LF: the first replaces
// {$title} and the second replaces {$x} with X.
const std::string kPairs = "{$title}=\x83\x5E\x83\x43\x83\x67\x83\x8B\r\n{$x}=X\r\n";

// Each test gets a fresh temporary folder, and the tool runs with it as the working directory, so
// arguments, messages and diff headers all use relative names such as d/a.html.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        FTemp = std::make_unique<testsupport::TempFolder>("kotobane-batch-");
        FDir = FTemp->Dir();
        // Every test can rely on pairs.txt being present; tests that need other pairs overwrite it
        // with Save.
        Save("pairs.txt", kPairs);
    }
    void TearDown() override { FTemp.reset(); }

    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    void Save(const std::string& name, const std::string& bytes) const {
        // Parent folders are made first, so a nested name such as site/blog/2026/post.html can be
        // saved in one call.
        fs::create_directories(fs::path(Path(name)).parent_path());
        ASSERT_TRUE(WriteFileAtomically(Path(name), bytes));
    }
    std::string Load(const std::string& name) const { return ReadWholeFile(Path(name)).value_or("<none>"); }

    // Runs the tool in the folder (a shell word list) in the C locale.
    ToolRun Tool(const std::string& args) const {
        // Standard input is /dev/null, so a run that falls back to reading it sees an empty input
        // at once. LC_ALL=C and the unset LANGUAGE keep messages in the exact wording the tests
        // search for. The output files sit inside the folder, so they are removed before Tree can
        // see them.
        const std::string command = "cd '" + FDir.string() +
                                    "' && env -u LANGUAGE LC_ALL=C '" KOTOBANE_REWRITE_EXE "' " + args +
                                    " < /dev/null > '" + Path(".out") + "' 2> '" + Path(".err") + "'";
        const int raw = std::system(command.c_str());
        // WEXITSTATUS is read only when WIFEXITED holds; a run killed by a signal gives -1.
        ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Load(".out"), Load(".err")};
        fs::remove(Path(".out"));
        fs::remove(Path(".err"));
        return run;
    }
    // Every file below the folder, relative, but the tool's own output files.
    std::set<std::string> Tree() const {
        std::set<std::string> names;
        // is_directory follows links, so site/linked (a link to a folder) is left out, while
        // site/outside.html (a link to a file) is listed.
        for (auto it = fs::recursive_directory_iterator(FDir); it != fs::recursive_directory_iterator(); ++it)
            if (!it->is_directory()) names.insert(fs::relative(it->path(), FDir).string());
        return names;
    }

    std::unique_ptr<testsupport::TempFolder> FTemp;
    fs::path FDir;
};

// The expected bytes come from the library's own rewrite, so the tests check that the tool writes
// exactly what RewriteText gives. kText and kPairs are defined earlier in this file, so they are
// initialized first.
const std::string kNew = RewriteText(kText, SplitLines(kPairs));

// A site: pages, styles, hidden things, a link to a file and to a folder, a binary file.
void MakeSite(BatchTest& t, const std::function<void(const std::string&, const std::string&)>& save) {
    (void)t;
    for (const char* name :
         {"site/index.html", "site/css/site.css", "site/blog/2026/post.html", "site/blog/draft-1.html",
          "site/.git/config", "site/.hidden.html", "site/old/index.html", "site/notes.txt"})
        save(name, kText);
    // The length is given because the bytes hold NULs. The {$x} inside would match a pair, so a
    // logo left unchanged shows it was skipped as binary, not merely free of tags.
    save("site/logo.png", std::string("\x89PNG\r\n\x1A\n\0\0{$x}", 14));
}

TEST_F(BatchTest, FoldersPatternsHiddenFilesLinksAndBinaryFiles) {
    const auto save = [&](const std::string& name, const std::string& bytes) { Save(name, bytes); };
    // Each case has the tool's arguments and the exact set of files under site that must come out
    // rewritten.
    struct Case {
        const char* args;
        std::set<std::string> rewritten;
    } cases[] = {
        {"-r site",
         {"site/index.html", "site/css/site.css", "site/blog/2026/post.html", "site/blog/draft-1.html",
          "site/old/index.html", "site/notes.txt"}},
        {"-r site --include '*.html'",
         {"site/index.html", "site/blog/2026/post.html", "site/blog/draft-1.html", "site/old/index.html"}},
        {"-r site/ --include '*.html' --include 'css/*.css' --exclude old --exclude 'draft-*'",
         {"site/index.html", "site/css/site.css", "site/blog/2026/post.html"}},
        {"-r site --include 'blog/**/*.html'", {"site/blog/2026/post.html", "site/blog/draft-1.html"}},
        {"-r site --include '*.html' --hidden",
         {"site/index.html", "site/blog/2026/post.html", "site/blog/draft-1.html", "site/old/index.html",
          "site/.hidden.html"}},
        {"-r site --include '*.html' --follow-links",
         {"site/index.html", "site/blog/2026/post.html", "site/blog/draft-1.html", "site/old/index.html",
          "site/outside.html"}},
        {"-r site/index.html site/old --include '*.css'", {"site/index.html"}},  // a named file is taken
    };
    // The site is rebuilt for every case, because an earlier case has already rewritten its files.
    for (const Case& c : cases) {
        fs::remove_all(Path("site"));
        fs::remove_all(Path("elsewhere"));
        MakeSite(*this, save);
        Save("elsewhere/outside.html", kText);
        fs::create_symlink("../elsewhere/outside.html", Path("site/outside.html"));
        fs::create_symlink("../elsewhere", Path("site/linked"));  // its file is reached once only
        const ToolRun run = Tool("-p pairs.txt " + std::string(c.args));
        EXPECT_EQ(run.status, 0) << c.args << "\n" << run.err;
        std::set<std::string> rewritten;
        // rfind with position 0 is a prefix test, so only files below site are counted.
        for (const std::string& name : Tree())
            if (name.rfind("site/", 0) == 0 && Load(name) == kNew) rewritten.insert(name);
        // The target of the link lies outside site and is checked directly. The set keeps a single
        // entry when the link itself already matched through Tree.
        if (Load("elsewhere/outside.html") == kNew) rewritten.insert("site/outside.html");
        EXPECT_EQ(rewritten, c.rewritten) << c.args;
        EXPECT_EQ(Load("site/logo.png"), std::string("\x89PNG\r\n\x1A\n\0\0{$x}", 14)) << c.args;
        if (std::string(c.args) == "-r site") {
            EXPECT_NE(run.err.find("skipped 1 binary file"), std::string::npos) << c.args << run.err;
        }
        // A rewrite through the link must change its target and leave site/outside.html a link,
        // not a regular file.
        EXPECT_TRUE(fs::is_symlink(Path("site/outside.html")));
    }
}

TEST_F(BatchTest, FilesKeepTheirBytesPermissionsAndWithKeepTimeTheirTimes) {
    for (const bool keepTime : {false, true}) {
        Save("d/a.html", kText);
        ASSERT_EQ(::chmod(Path("d/a.html").c_str(), 0640), 0);
        // utimensat takes access time first and modification time second. Nonzero nanoseconds make
        // sure the times are kept exactly, not just rounded to seconds.
        const struct timespec old[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path("d/a.html").c_str(), old, 0), 0);
        const ToolRun run = Tool(std::string("-p pairs.txt -r d") + (keepTime ? " --keep-time" : ""));
        EXPECT_EQ(run.status, 0) << run.err;
        struct stat st {};
        ASSERT_EQ(::stat(Path("d/a.html").c_str(), &st), 0);
        EXPECT_EQ(Load("d/a.html"), kNew);
        // The mask drops the file-type bits, so the rewritten file must keep mode 0640 itself.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // The expectation holds both ways: without --keep-time the modification time must change,
        // and with it the time must stay the same to the nanosecond.
        EXPECT_EQ(st.st_mtim.tv_sec == old[1].tv_sec && st.st_mtim.tv_nsec == old[1].tv_nsec, keepTime);
        if (keepTime) {
            EXPECT_EQ(st.st_atim.tv_sec, old[0].tv_sec);
        }
    }
}

// The diff of a dry run, applied with patch to the old files, gives the bytes of the rewrite.
TEST_F(BatchTest, TheDiffAppliesWithPatch) {
    // The file under sub checks that diff headers carry nested paths.
    Save("d/a.html", kText);
    Save("d/sub/b.css", "a {$x}\n" + std::string(20, '\n') + "{$X}\nend\n");
    Save("d/same.txt", "nothing\r\n");
    ToolRun run = Tool("-p pairs.txt -r d --dry-run --diff");
    EXPECT_EQ(run.status, 0) << run.err;
    // same.txt has no tag, so the tool must print no diff section for it at all.
    EXPECT_EQ(run.out.find("d/same.txt"), std::string::npos);
    EXPECT_NE(run.out.find("--- d/a.html\n+++ d/a.html\n"), std::string::npos) << run.out;
    Save("changes.patch", run.out);
    EXPECT_EQ(Load("d/a.html"), kText);  // a dry run writes nothing
    fs::create_directories(Path("copy"));
    fs::copy(Path("d"), Path("copy/d"), fs::copy_options::recursive);
    // The patch is applied from copy with -p0, so the d/... names in its headers resolve to the
    // copied files.
    const std::string patch = "cd '" + Path("copy") + "' && patch -s -p0 < ../changes.patch";
    ASSERT_EQ(std::system(patch.c_str()), 0);
    run = Tool("-p pairs.txt -r d");
    EXPECT_EQ(run.status, 0) << run.err;
    // The patched copy must match, byte for byte, what a real run writes, including CR LF endings
    // and the missing final line break.
    for (const char* name : {"d/a.html", "d/sub/b.css", "d/same.txt"})
        EXPECT_EQ(Load(std::string("copy/") + name), Load(name)) << name;
    EXPECT_EQ(Load("d/a.html"), kNew);
}

TEST_F(BatchTest, DryRunCountsPerFileAndPair) {
    Save("a.html", kText);
    Save("b.html", "none\n");
    const ToolRun run = Tool("-p pairs.txt --dry-run -i a.html b.html");
    EXPECT_EQ(run.status, 0);
    // For kText, pair 1 matches {$title} and {$Title}, which gives 2, and pair 2 matches {$x}
    // once, which gives 3 in all.
    EXPECT_EQ(run.out,
              "a.html: would be rewritten, 3 replacements\n  pair 1 '{$title}': 2\n  pair 2 '{$x}': 1\n"
              "b.html: unchanged, 0 replacements\n");
    EXPECT_EQ(run.err, "kotobane-rewrite: 1 of 2 files would be rewritten\n");
    EXPECT_EQ(Load("a.html"), kText);
}

TEST_F(BatchTest, BackupsAreNumberedAndNeverOverwritten) {
    Save("a.html", "{$x}1\n");
    Save("pairs.txt", "{$x}={$x}{$x}\r\n");
    // The pair doubles each {$x}. Run 1 turns one tag into two and backs up the first state as
    // .bak. Run 2 finds .bak taken and writes .bak.1 with two tags. Run 3 turns four tags into
    // eight and writes the four-tag state to .orig.
    const std::string states[] = {"{$x}1\n", "{$x}{$x}1\n", "{$x}{$x}{$x}{$x}1\n"};
    ASSERT_EQ(Tool("-p pairs.txt -i a.html --backup").status, 0);
    ASSERT_EQ(Tool("-p pairs.txt -i a.html --backup").status, 0);
    ASSERT_EQ(Tool("-p pairs.txt -i a.html --backup=.orig").status, 0);
    EXPECT_EQ(Load("a.html.bak"), states[0]);
    EXPECT_EQ(Load("a.html.bak.1"), states[1]);
    EXPECT_EQ(Load("a.html.orig"), states[2]);
    EXPECT_EQ(Tree(),
              (std::set<std::string>{"a.html", "a.html.bak", "a.html.bak.1", "a.html.orig", "pairs.txt"}));
    // A file the pairs leave as it was gets no backup.
    Save("b.html", "plain\n");
    // b.html has no {$x}, so it is not rewritten and gets no backup.
    ASSERT_EQ(Tool("-p pairs.txt -i b.html --backup").status, 0);
    EXPECT_FALSE(fs::exists(Path("b.html.bak")));
}

// Failures are named with their reason; the other files go on, and the status says some failed.
// With --all-or-nothing a failure leaves every file as it was.
TEST_F(BatchTest, FailuresAndAllOrNothing) {
    for (const bool allOrNothing : {false, true}) {
        Save("a.html", kText);
        Save("c.html", kText);
        // The FIFO from the previous pass is removed, since mkfifo fails on a name that already
        // exists.
        fs::remove(Path("b.html"));
        ASSERT_EQ(::mkfifo(Path("b.html").c_str(), 0644), 0);
        const ToolRun run = Tool(std::string("-p pairs.txt -i a.html b.html c.html") +
                                 (allOrNothing ? " --all-or-nothing" : ""));
        EXPECT_NE(run.err.find("cannot rewrite in place 'b.html': not a regular file"), std::string::npos)
            << run.err;
        // Exit status 1 means nothing was replaced; 3 means some files were rewritten and some
        // failed.
        EXPECT_EQ(run.status, allOrNothing ? 1 : 3);
        EXPECT_EQ(Load("a.html"), allOrNothing ? kText : kNew);
        EXPECT_EQ(Load("c.html"), allOrNothing ? kText : kNew);
        // The set shows that no temporary or backup file is left beside the others.
        EXPECT_EQ(Tree(), (std::set<std::string>{"a.html", "b.html", "c.html", "pairs.txt"}));
    }
}

// Messages, counts and diffs come in the order of the files however many run at once.
TEST_F(BatchTest, OutputIsInTheOrderOfTheFiles) {
    std::string names;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "f" + std::to_string(i) + ".html";
        // Sizes apart, so that files finish out of order.
        Save(name, i % 7 == 3 ? std::string(300000, 'a') + kText : kText);
        names += " " + name;
    }
    // missing.html is put just before f10.html, so its error falls in the middle of the list and
    // its position in the output is tested.
    names.insert(names.find(" f10.html"), " missing.html");
    const ToolRun one = Tool("-p pairs.txt --dry-run --diff --count -j1 -i" + names);
    // The run with one worker gives the reference order, and four workers must give the same bytes
    // on both streams.
    const ToolRun four = Tool("-p pairs.txt --dry-run --diff --count -j4 -i" + names);
    EXPECT_EQ(one.status, 3);
    EXPECT_EQ(four.status, 3);
    EXPECT_EQ(one.out, four.out);
    EXPECT_EQ(one.err, four.err);
    EXPECT_NE(one.err.find("missing.html"), std::string::npos);
}

// An interrupt at any moment leaves each file old or new and no temporary file, also while many
// files wait, written, to be put in place together.
TEST_F(BatchTest, AnInterruptLeavesNoTemporaryFiles) {
    // Files of about 200 KB, 150 of them, keep the tool busy long enough for the interrupt 60 ms
    // later to land mid-run.
    const std::string big = std::string(200000, 'b') + kText;
    const std::string bigNew = RewriteText(big, SplitLines(kPairs));
    for (const char* mode : {"", "--all-or-nothing"}) {
        // Every file is saved again on each pass, undoing what the previous pass rewrote.
        for (int i = 0; i < 150; ++i) Save("d/f" + std::to_string(i) + ".html", big);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ASSERT_EQ(::chdir(FDir.c_str()), 0);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            // The mode is passed only when it is not empty; otherwise the tool would get an empty
            // argument.
            if (*mode)
                ::execl(KOTOBANE_REWRITE_EXE, "kotobane-rewrite", "-p", "pairs.txt", "-r", "d", mode,
                        nullptr);
            else
                ::execl(KOTOBANE_REWRITE_EXE, "kotobane-rewrite", "-p", "pairs.txt", "-r", "d", nullptr);
            ::_exit(127);
        }
        ::usleep(60000);
        ::kill(child, SIGINT);
        int status = 0;
        // waitpid reaps the child, so the files are checked only after the tool has fully stopped.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        for (int i = 0; i < 150; ++i) {
            const std::string bytes = Load("d/f" + std::to_string(i) + ".html");
            EXPECT_TRUE(bytes == big || bytes == bigNew) << mode << " f" << i;
        }
        // Temporary files carry ".kotobane-" in their names, and none may remain after the
        // interrupt.
        for (const std::string& name : Tree())
            EXPECT_EQ(name.find(".kotobane-"), std::string::npos) << mode << " " << name;
    }
}

}  // namespace
