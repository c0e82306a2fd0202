/*
 * Parses the command line of kotobane-rewrite into an Options value and holds the help text.
 * ParseArguments walks the arguments from left to right. Plain words, "-" and everything after
 * "--" become inputs, and help and version print their text and stop. Every other argument is
 * looked up in the option table, which pairs each option's names with a handler that fills its
 * part of Options. A value comes after "=", straight after a short form's letters, or from the
 * next argument. A handler's complaint, an unknown option or a missing value goes through
 * UsageError, which prints it and gives status 2.
 */
#include "cli/Options.h"

#include <cctype>
#include <functional>
#include <iostream>
#include <string_view>

#include "cli/Shared.h"
#include "kotobane/Version.h"

namespace kotobane {

// Printed unchanged by -h and --help, with nothing substituted into it; the option forms it lists
// are the ones Table accepts.
const char* const kUsage =
    R"(Usage:
  kotobane-rewrite -p PAIRS [--count] [--report] [--report-file F] [--strict] [--max-output SIZE] [-o OUT] [IN]
  kotobane-rewrite -p PAIRS [OPTION...] -i FILE...
  kotobane-rewrite -p PAIRS [OPTION...] -r FOLDER|FILE...
  kotobane-rewrite --tags [-p PAIRS] IN

Rewrites a Shift-JIS (CP932) or UTF-8 text by an ordered list of target=replacement pairs: every
target, in any letter case, everywhere, pair after pair, never matching inside a character (on the
trail byte of a double-byte character). Bytes outside the matches are copied unchanged; line breaks
and encoding stay as they are.

  -p, --pairs PAIRS  the pair file: one pair per line, target "=" replacement (split at the first
                     "="); lines end at CR LF, CR or LF. A line without "=" deletes its target; a
                     line starting with "=" changes nothing. It is read as CP932, or as UTF-8 when
                     it begins with a byte order mark or is found UTF-8 as --encoding auto finds
                     an input; a pair file in UTF-16 is refused. The pairs are converted to the
                     encoding of each input before anything is written: a pair that encoding
                     cannot hold ends the run with status 1, naming its row and characters.
      --encoding ENC  the encoding of the inputs: cp932 (also shift_jis, sjis), utf-8, or auto (the
                     default, for files and standard input alike): each input's own, by a UTF-8
                     byte order mark, else a charset declaration in its first 4 KB (<meta
                     charset=...>, <meta http-equiv="Content-Type" content="...; charset=...">,
                     <?xml ... encoding="..."?>, @charset "..."), else UTF-8 when its bytes are
                     well-formed UTF-8 with a multi-byte character, else CP932. A declaration of
                     UTF-8 over bytes that are not UTF-8 is passed over (CP932). A file is read
                     ahead as far as that needs; input from a pipe cannot be, and is judged by its
                     first 64 KB (held in memory), so that its output starts before it ends: give
                     --encoding for a stream whose first multi-byte character comes later. A byte
                     order mark is kept, never added, and never matched by a pair.
  -o, --output OUT   write the result to OUT instead of standard output ("-" is standard output)
  -i, --in-place     rewrite each FILE in place; only regular files are taken, and a file the
                     rewrite leaves as it was is not written
      --count        report on standard error how many replacements each pair made (a target
                     longer than 60 bytes is shown by its start and its length)
      --report       write a report of the run as JSON to standard error once it is done:
                     {"files":[...]} with one object per input read through, in the order of the
                     inputs: "file", "pairs" (per pair line in list order: "row", "target",
                     "replacement", "count" of places replaced, "refused" matches that would have
                     begun on the trail byte of a double-byte character), "leftover_tags" ({"tag",
                     "line"} of every tag "{$name}" in the output, lines from 1) and "interactions"
                     (pairs whose outcome depends on their order: "kind" creates, contains, overlaps
                     or undoes, "rows", "joined", "explanation" in Japanese). Texts are the input's
                     bytes (CP932 or UTF-8) decoded to UTF-8; a byte that is no character becomes U+F0000 plus its
                     value. With --dry-run it tells what the rewrite would do. The report keeps each
                     input in memory while it is rewritten.
      --report-file F  write that report into the file F instead (as OUT is written)
      --strict       end with status 4 when the run went well but tags are left in an output or a
                     pair with a target replaced nothing in an input (the outputs are written as
                     usual)
      --max-output SIZE  end the run when the output of one input would grow beyond SIZE bytes
                     (a number, optionally followed by K, M, G or T for powers of 1024). The
                     default is 64 times the input's size, and at least 1G (for a pipe, the size
                     read so far). A file is then left as it was; standard output, a device or a
                     pipe has had the output up to the limit.
      --tags         list the placeholder tags "{$name}" of IN into the pair list (starting from
                     PAIRS, or from an empty list) and print its lines, each followed by CR LF
  -h, --help         show this help
      --version      show the version

Many files (with -i, or -r which implies it):
  -r, --recursive    take the files in each FOLDER and in its folders below, in name order
      --include GLOB  take only the files found in folders that match GLOB (may be repeated)
      --exclude GLOB  pass over the files and folders found in folders that match GLOB (may be
                     repeated). A GLOB holding "/" is matched against the path below the FOLDER
                     given ("css/*.css"), one without "/" against the base name ("*.html"). "*"
                     and "?" never match "/"; "**" as a whole part matches any number of folders
                     ("**/old/*"); [abc], [a-z] and [!abc] match one character of a set.
                     Files named on the command line are taken whatever the patterns say.
      --hidden       also take files and folders found in folders whose names start with "."
      --follow-links  follow symbolic links found in folders (each folder is walked once);
                     without it they are passed over and counted
      --dry-run      write nothing; print for each file how many replacements each pair would
                     make, and whether the file would change
      --diff         print a unified diff of each file that changes (it is still rewritten
                     unless --dry-run is given). On a terminal the lines are converted to its
                     encoding, a byte that is no CP932 character shown as \xHH; into a pipe or
                     a file they go as the file's bytes, so that "patch -p0" applies them
      --backup[=SUFFIX]  keep each replaced file's old content beside it as FILE.bak (or FILE
                     followed by SUFFIX), made before the file is replaced; when that name
                     exists, FILE.bak.1, FILE.bak.2 and so on: no file is ever overwritten
      --all-or-nothing  write every file first and replace none unless every one can be
      --keep-time    keep each rewritten file's modification and access times
  -j, --jobs N       rewrite N files at a time (default: one per processor); messages and output
                     come in the order of the files all the same. With 1,000 pairs or more, a
                     single input is cut into pieces after line feeds, N rewritten at a time
                     (with 2 to 999 pairs, a file of more than 1 MB; a list that cannot be run
                     line by line, of 500 pairs or more, is cut in two for two threads); -j 1
                     keeps it on one
  -q, --quiet        no progress line and no summary on standard error
A file whose first 8 KB hold a zero byte is binary: it is passed over and counted. A progress line
(files, bytes, rate, time left) is shown on standard error when that is a terminal.

IN defaults to standard input. Exit status: 0 on success, 1 when a file cannot be read or written,
the output would pass its limit, memory runs out, a tag cannot become a row or the report file cannot
be written, 2 for a usage error, 3 when some of several files could not be rewritten (each one named
with its reason) and the others were, 4 for what --strict finds in a run that went well otherwise.
With --all-or-nothing a failure replaces nothing and gives 1.
The pair list takes about twice the pair file's size in memory; the input is read in pieces.

Writing OUT (and each FILE of -i):
  - A regular file, or a name that does not exist yet, is replaced atomically: the output goes to a
    temporary file ".kotobane-<pid>-<6 characters>.tmp" in the same folder, which is flushed to disk
    and renamed over the file once complete. Until then the old file stays as it was. With many
    files, the temporary files of a few hundred are written, flushed to disk together, then renamed.
  - The new file keeps the old one's permissions, owner and group as far as the tool may set them
    (the superuser always may). A set-user-ID or set-group-ID file whose owner or group could not be
    kept is refused with a message, and so is a file without write permission.
  - The file gets a new inode: other hard links of the old file keep the old contents.
  - A symbolic link is followed: the file it names is replaced, or created if it does not exist.
  - Standard output and the other open descriptors ("/dev/stdout", "/dev/fd/N") are written to as
    they stand, so that ">>" appends; a device or a named pipe is opened and written to as a stream.
    These have their bytes as they are written: a failed run may leave part of the output there.
  - A folder is refused.
  - The temporary file is removed when the run fails or ends on SIGINT, SIGTERM or SIGHUP. One that
    an outright kill (SIGKILL) leaves behind is removed by the next run that writes to that folder.
)";

// Writes the message on standard error after the program's name, with a hint to --help, and
// returns 2, the usage-error status the help text gives, so that a caller can return the result
// directly as the exit status.
int UsageError(const std::string& message) {
    std::cerr << "kotobane-rewrite: " << message << "\nTry 'kotobane-rewrite --help'.\n";
    return 2;
}

namespace {

// How an option takes its value. Nothing refuses "=value", so "--count=1" is an unknown option.
// Value takes one from "=", from the rest of a short form, or from the next argument.
// OptionalValue takes one only from "=" and never consumes the next argument.
enum class Takes { Nothing, Value, OptionalValue };

// One option: its short form (or none), its long form, whether it takes a value, and what it does;
// the handler gives an error message for a usage error, otherwise nothing. A value is given as the
// next argument or after "=" ("--jobs=2", "-j2"); an optional value only after "=".
struct OptionRow {
    // With its leading dash; null for a long-only option. It is matched exactly, or, for a Value
    // option, as a prefix with the value right after it.
    const char* shortName;
    // With its leading dashes; every row sets it, and ParseArguments builds a string_view from it
    // without a null check.
    const char* longName;
    Takes takes;
    // Gets the name as the user wrote it (short or long, without "=value") for messages, and the
    // value. The value is nullopt only for a Nothing option, or for an OptionalValue option given
    // without "=". For Value it is always set, which is why those handlers dereference it
    // unchecked.
    std::function<std::optional<std::string>(Options&, const std::string& name,
                                             const std::optional<std::string>& value)>
        apply;
};

using Result = std::optional<std::string>;

// Built on the first call (a function-local static, initialised once even across threads) and
// returned by reference. ParseArguments scans the rows in order and takes the first one that
// matches, so the order of the rows decides any overlap between forms.
const std::vector<OptionRow>& Table() {
    static const std::vector<OptionRow> rows = {
        {"-p", "--pairs", Takes::Value,
         [](Options& o, const std::string&, const auto& v) -> Result {
             // Unlike -o, there is no check for an empty value: -p "" leaves pairsPath empty,
             // while pairsGiven still records that -p was given.
             o.pairsPath = *v;
             o.pairsGiven = true;
             return {};
         }},
        {"-o", "--output", Takes::Value,
         [](Options& o, const std::string& name, const auto& v) -> Result {
             // An empty value is refused; "-" passes and, per the help text, means standard
             // output. A later -o replaces an earlier one.
             if (v->empty()) return name + " needs a file name (- is standard output)";
             o.outputPath = *v;
             o.outputGiven = true;
             return {};
         }},
        {nullptr, "--max-output", Takes::Value,
         [](Options& o, const std::string&, const auto& v) -> Result {
             // The result is stored before it is tested, so a value ParseSize cannot read leaves
             // maxOutput empty, and the run then stops with status 2.
             o.batch.maxOutput = ParseSize(*v);
             if (!o.batch.maxOutput)
                 return "--max-output takes a number of bytes, optionally followed by K, M, G or T";
             return {};
         }},
        {nullptr, "--encoding", Takes::Value,
         [](Options& o, const std::string&, const auto& v) -> Result {
             // Lowercased byte by byte, so "UTF-8" and "Shift_JIS" are accepted; the cast to
             // unsigned char keeps tolower defined for bytes above 127. "auto" resets the encoding
             // to none, which leaves it to be found for each input and undoes an earlier
             // --encoding.
             std::string name;
             for (const char c : *v)
                 name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
             if (name == "auto")
                 o.batch.encoding.reset();
             else if (name == "cp932" || name == "shift_jis" || name == "sjis")
                 o.batch.encoding = TextEncoding::Cp932;
             else if (name == "utf-8" || name == "utf8")
                 o.batch.encoding = TextEncoding::Utf8;
             else
                 return "--encoding takes cp932, utf-8 or auto";
             return {};
         }},
        {"-i", "--in-place", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.inPlace = true;
             return {};
         }},
        {nullptr, "--count", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.batch.count = true;
             return {};
         }},
        {nullptr, "--report", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.report.toStandardError = true;
             return {};
         }},
        {nullptr, "--report-file", Takes::Value,
         [](Options& o, const std::string& name, const auto& v) -> Result {
             if (v->empty()) return name + " needs a file";
             o.report.file = *v;
             return {};
         }},
        {nullptr, "--strict", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.report.strict = true;
             return {};
         }},
        {nullptr, "--tags", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.tags = true;
             return {};
         }},
        {"-r", "--recursive", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             // -r also sets inPlace, so "-r DIR" alone rewrites files in place without -i.
             o.walk.recursive = o.inPlace = true;
             return {};
         }},
        {nullptr, "--include", Takes::Value,
         [](Options& o, const std::string& name, const auto& v) -> Result {
             // Each occurrence calls Include once more; an empty pattern is refused before the
             // filter sees it.
             if (v->empty()) return name + " needs a pattern";
             o.walk.filter.Include(*v);
             return {};
         }},
        {nullptr, "--exclude", Takes::Value,
         [](Options& o, const std::string& name, const auto& v) -> Result {
             // Each occurrence calls Exclude once more; an empty pattern is refused before the
             // filter sees it.
             if (v->empty()) return name + " needs a pattern";
             o.walk.filter.Exclude(*v);
             return {};
         }},
        {nullptr, "--hidden", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.walk.hidden = true;
             return {};
         }},
        {nullptr, "--follow-links", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.walk.followLinks = true;
             return {};
         }},
        {nullptr, "--dry-run", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.batch.dryRun = true;
             return {};
         }},
        {nullptr, "--diff", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.batch.diff = true;
             return {};
         }},
        {nullptr, "--backup", Takes::OptionalValue,
         [](Options& o, const std::string&, const auto& v) -> Result {
             // A bare --backup has no value and gives ".bak". "--backup=" gives an empty suffix
             // and is refused, and so is a suffix holding "/", so the backup name stays a plain
             // name beside the file.
             const std::string suffix = v ? *v : ".bak";
             if (suffix.empty() || suffix.find('/') != std::string::npos)
                 return "--backup=SUFFIX needs a suffix without \"/\"";
             o.batch.backupSuffix = suffix;
             return {};
         }},
        {nullptr, "--all-or-nothing", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.batch.allOrNothing = true;
             return {};
         }},
        {nullptr, "--keep-time", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.batch.keepTime = true;
             return {};
         }},
        {"-j", "--jobs", Takes::Value,
         [](Options& o, const std::string& name, const auto& v) -> Result {
             // ParseSize reads the number, and the digit check then refuses anything else it would
             // accept, such as a size suffix. "-j8" and "--jobs=8" give 8, while "-j0", "-j1025"
             // and "-j2K" are refused with the same message.
             const auto jobs = ParseSize(*v);
             if (!jobs || *jobs == 0 || *jobs > 1024 ||
                 v->find_first_not_of("0123456789") != std::string::npos)
                 return name + " takes a number of files from 1 to 1024";
             o.batch.jobs = static_cast<unsigned>(*jobs);
             return {};
         }},
        {"-q", "--quiet", Takes::Nothing,
         [](Options& o, const std::string&, const auto&) -> Result {
             o.batch.quiet = true;
             return {};
         }},
    };
    return rows;
}

}  // namespace

// Returns nullopt when the run should go on with the options filled in, or else the exit status to
// end with: 0 after --help or --version, 2 after a usage error. Arguments are handled in order, so
// for most options a later value overwrites an earlier one. --help stops parsing where it stands,
// and the arguments after it are never looked at.
std::optional<int> ParseArguments(int argc, char** argv, Options& options) {
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" (standard input), an empty argument and any word not starting with "-" are
        // inputs, kept in the order given, and options may come before or after them. After "--"
        // every argument is an input, even "-o".
        if (endOfOptions || arg == "-" || arg.empty() || arg[0] != '-') {
            options.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            endOfOptions = true;
            continue;
        }
        // Checked before the table and only as exact words, so "--help=x" finds no row and is an
        // unknown option.
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "kotobane-rewrite " KOTOBANE_VERSION "\n";
            return 0;
        }
        const OptionRow* row = nullptr;
        std::string name = arg;
        std::optional<std::string> value;
        // The first row matching in any of four ways wins. These are the exact long name; the long
        // name followed by "=" for an option with a value, where the "=" keeps "--report" from
        // taking "--report-file"; the exact short name; and, for a Value option, the short name
        // followed directly by its value ("-j2", "-ofile"). Short flags cannot be combined: "-iq"
        // matches no row.
        for (const OptionRow& r : Table()) {
            const std::string_view longName = r.longName;
            if (arg == longName) {
                row = &r;
            } else if (arg.size() > longName.size() && arg.compare(0, longName.size(), longName) == 0 &&
                       arg[longName.size()] == '=' && r.takes != Takes::Nothing) {
                row = &r;
                // The name is cut back to the long name so that handler messages say "--jobs"
                // rather than "--jobs=...".
                name = std::string(longName);
                value = arg.substr(longName.size() + 1);
            } else if (r.shortName && arg == r.shortName) {
                row = &r;
            } else if (r.shortName && r.takes == Takes::Value && arg.size() > 2 &&
                       arg.compare(0, 2, r.shortName) == 0) {
                row = &r;
                name = r.shortName;
                // The value is everything after the first two characters, so "-pfile" reads pairs
                // from "file". The size check leaves a bare "-p" to the exact match above.
                value = arg.substr(2);
            }
            if (row) break;
        }
        if (!row) return UsageError("unknown option " + arg);
        // Only a Value option falls back to the next argument, and it takes that argument even
        // when it starts with "-". "-o -" writes to standard output, and "-p --count" reads pairs
        // from a file named "--count".
        if (row->takes == Takes::Value && !value) {
            // At the end of the arguments the message says what is missing, chosen by the name as
            // written. The remaining Value options (-p, -o and --report-file) each need a file.
            if (i + 1 >= argc)
                return UsageError(name + (name == "--max-output"                       ? " needs a size"
                                          : name == "-j" || name == "--jobs"           ? " needs a number"
                                          : name == "--include" || name == "--exclude" ? " needs a pattern"
                                          : name == "--encoding"                       ? " needs an encoding"
                                                                                       : " needs a file"));
            value = argv[++i];
        }
        // A handler's message becomes a usage error with status 2. Options applied before this
        // argument stay in Options, and no later argument is read.
        if (const auto error = row->apply(options, name, value)) return UsageError(*error);
    }
    // Every argument was taken. The caller goes on with the options, whose inputs may be empty,
    // which the help text says means standard input.
    return std::nullopt;
}

}  // namespace kotobane
