/*
 * Expands the command-line arguments into the list of files to rewrite. CollectFiles hands each
 * argument to one Walker, whose set of visited folders is shared across all of them. Folders are
 * walked depth first, and each folder's entries are taken in byte order of their names. Read
 * errors are recorded alongside the files instead of stopping the walk.
 */
#include "cli/Walk.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace kotobane {

namespace fs = std::filesystem;

namespace {

class Walker {
public:
    Walker(const WalkOptions& options, WalkResult& result) : FOptions(options), FResult(result) {}

    void Argument(const std::string& argument) {
        std::error_code ec;
        const fs::file_status status = fs::status(fs::path(argument), ec);
        // Anything that cannot be inspected, or is not a folder, goes on as given, so a missing
        // file is left to the reader to report.
        if (!FOptions.recursive || ec || !fs::is_directory(status)) {
            FResult.files.push_back(argument);
            return;
        }
        // Trailing slashes are dropped so relative paths join cleanly, but "/" itself is kept.
        std::string base = argument;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        Folder(base, "");
    }

private:
    static std::string Join(const std::string& a, const std::string& b) {
        if (a.empty()) return b;
        // This avoids a doubled slash when the folder is the root "/".
        return a.back() == '/' ? a + b : a + "/" + b;
    }

    void Folder(const std::string& path, const std::string& relative) {
        std::error_code ec;
        const fs::path p = fs::path(path);
        // The canonical path stands for the folder: a folder met again through a link is not walked again.
        const std::string canonical = fs::canonical(p, ec).string();
        // When canonical fails, the folder is walked without being recorded.
        if (!ec && !FSeen.insert(canonical).second) return;
        std::vector<std::pair<std::string, fs::directory_entry>> entries;
        fs::directory_iterator it(p, ec);
        if (ec) {
            FResult.errors.emplace_back(path, ec.message());
            return;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            entries.emplace_back(it->path().filename().string(), *it);
        }
        // An error partway through listing is recorded, but the entries gathered so far are still
        // walked.
        if (ec) FResult.errors.emplace_back(path, ec.message());
        // Sorting by name makes the order of files independent of the order in which the file
        // system lists them.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [name, entry] : entries) {
            if (!FOptions.hidden && !name.empty() && name[0] == '.') continue;
            const std::string full = Join(path, name);
            // The path relative to the argument is what the filter sees: a/b under the argument,
            // whatever the argument's own path.
            const std::string rel = relative.empty() ? name : relative + "/" + name;
            std::error_code e;
            // symlink_status describes the link itself. Its target is consulted only when links
            // are followed; otherwise the link is counted as skipped.
            const fs::file_status own = entry.symlink_status(e);
            if (e) {
                FResult.errors.emplace_back(full, e.message());
                continue;
            }
            fs::file_status status = own;
            if (fs::is_symlink(own)) {
                if (!FOptions.followLinks) {
                    ++FResult.skippedLinks;
                    continue;
                }
                status = entry.status(e);
                if (e) {
                    FResult.errors.emplace_back(full, e.message());
                    continue;
                }
            }
            if (fs::is_directory(status)) {
                if (FOptions.filter.EntersFolder(rel)) Folder(full, rel);
            } else if (fs::is_regular_file(status)) {
                if (FOptions.filter.TakesFile(rel)) FResult.files.push_back(full);
            }
            // Devices, pipes and sockets in a folder are not files to rewrite: passed over.
        }
    }

    const WalkOptions& FOptions;
    WalkResult& FResult;
    std::set<std::string> FSeen;
};

}  // namespace

WalkResult CollectFiles(const std::vector<std::string>& arguments, const WalkOptions& options) {
    WalkResult result;
    Walker walker(options, result);
    for (const std::string& argument : arguments) walker.Argument(argument);
    return result;
}

}  // namespace kotobane
