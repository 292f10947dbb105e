// Fills the macOS wizard bundle's Resources folder at build time:
//   make_mac_resources <Resources folder> [--strings <fragment>...] [--nibs <nib>...]
// - every registered picture as "<name>.png";
// - Localizable.strings: the fragments one after another, each checked
//   ("key" = "value"; lines, comments), a key given twice is an error;
// - every nib "<Name>.nib.xml", checked, copied as "<Name>.nib".
// Any error names the file and line and fails the build.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mac/platform/appkit/NSNibDocument.h"
#include "mac/resources/tool/registry.h"
#include "platform/gfx/image.h"

namespace fs = std::filesystem;
using namespace corvex::macres;

namespace {

// Reports on stderr and always returns false, so callers can record a failure and a message in one
// step with ok = Fail(...) or return Fail(...).
bool Fail(const std::string &message) {
    std::fprintf(stderr, "make_mac_resources: %s\n", message.c_str());
    return false;
}

// ok is set from whether the file could be opened. The whole file is read in binary mode, so line
// ends reach the checker as they are.
std::string ReadAll(const fs::path &path, bool &ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The Sink each area's painter draws into. It checks each name, writes the picture as
// <folder>/<name>.png and collects errors instead of stopping, so one run reports every bad
// picture.
class FolderSink : public Sink {
public:
    FolderSink(fs::path folder, std::string area) : folder_(std::move(folder)), area_(std::move(area)) {}
    void add(const std::string &name, Surface picture) override {
        // An empty name, or one with a slash, would not give a single file name directly in the
        // folder.
        if (name.empty() || name.find('/') != std::string::npos) {
            errors.push_back("area " + area_ + ": bad picture name \"" + name + "\"");
            return;
        }
        // owners() is shared by every FolderSink. A name already taken, whether by an earlier area
        // or earlier in the same area, is caught here, and the second picture is not written.
        auto [it, fresh] = owners().emplace(name, area_);
        if (!fresh) {
            errors.push_back("picture \"" + name + "\" is drawn by area " + it->second + " and by area " + area_);
            return;
        }
        // An invalid surface is reported the same way as a failed write.
        if (!picture.Valid() || !corvex::gfx::SavePng(picture, (folder_ / (name + ".png")).string()))
            errors.push_back("area " + area_ + ": cannot write picture \"" + name + "\"");
        else
            written().insert(name + ".png");
    }
    // The files this run made (the others of their kinds are left over).
    static std::set<std::string> &written() {
        static std::set<std::string> w;
        return w;
    }
    // Maps each picture name to the area that drew it first. It is static so that it spans all the
    // areas of one run.
    static std::map<std::string, std::string> &owners() {
        static std::map<std::string, std::string> m;
        return m;
    }
    std::vector<std::string> errors;

private:
    fs::path folder_;
    std::string area_;
};

// A strings fragment: /* */ and // comments, blank space, and entries
// "key" = "value"; with the escapes \" \\ \n \t. Returns the entries' keys
// with their lines.
bool CheckStrings(const std::string &file, const std::string &text, std::map<std::string, std::string> &seen) {
    // i is the read position and line is the 1-based line at i. Every error is prefixed with
    // file:line through where().
    std::size_t i = 0;
    int line = 1;
    auto where = [&] { return file + ":" + std::to_string(line) + ": "; };
    // Skips spaces, tabs, carriage returns, newlines and both kinds of comment, counting lines as
    // it goes. It fails only on a block comment that is never closed.
    auto skip = [&]() -> bool {
        while (i < text.size()) {
            char c = text[i];
            if (c == '\n') {
                ++line;
                ++i;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (text.compare(i, 2, "//") == 0) {
                while (i < text.size() && text[i] != '\n') ++i;
            } else if (text.compare(i, 2, "/*") == 0) {
                std::size_t end = text.find("*/", i + 2);
                if (end == std::string::npos) return Fail(where() + "comment without its end");
                // Newlines inside a block comment still count, so later errors name the right
                // line.
                for (std::size_t k = i; k < end; ++k) line += text[k] == '\n';
                i = end + 2;
            } else {
                break;
            }
        }
        return true;
    };
    // Reads one quoted text into out and decodes its escapes; \r is accepted as well. A raw
    // newline inside the quotes is an error, so a text cannot span lines.
    auto quoted = [&](std::string &out) -> bool {
        if (i >= text.size() || text[i] != '"') return Fail(where() + "expected a quoted text");
        ++i;
        out.clear();
        while (i < text.size() && text[i] != '"') {
            if (text[i] == '\n') return Fail(where() + "a quoted text ends at the line's end");
            if (text[i] == '\\') {
                if (i + 1 >= text.size()) return Fail(where() + "an escape at the end");
                char e = text[i + 1];
                if (e != '"' && e != '\\' && e != 'n' && e != 't' && e != 'r')
                    return Fail(where() + "unknown escape \\" + std::string(1, e));
                // Example: backslash followed by n becomes one newline character, and backslash
                // followed by a quote becomes a quote.
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                i += 2;
                continue;
            }
            out += text[i++];
        }
        if (i >= text.size()) return Fail(where() + "a quoted text without its end");
        ++i;
        return true;
    };
    while (true) {
        if (!skip()) return false;
        // Reaching the end after blanks or comments is a valid end, and this includes an empty
        // fragment.
        if (i >= text.size()) return true;
        std::string key, value;
        // The key's own line is kept for the duplicate message, because line moves on while the
        // rest of the entry is read.
        int keyLine = line;
        if (!quoted(key) || !skip()) return false;
        if (i >= text.size() || text[i] != '=') return Fail(where() + "expected '=' after \"" + key + "\"");
        ++i;
        if (!skip() || !quoted(value) || !skip()) return false;
        if (i >= text.size() || text[i] != ';') return Fail(where() + "expected ';' after the value of \"" + key + "\"");
        ++i;
        std::string here = file + ":" + std::to_string(keyLine);
        // seen spans all fragments. A key given again in a later file fails with both places, such
        // as b.strings:3 and a.strings:7, and the rest of that fragment is not checked.
        auto [it, fresh] = seen.emplace(key, here);
        if (!fresh) return Fail(here + ": the key \"" + key + "\" is already given at " + it->second);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_mac_resources <Resources folder> [--strings f...] [--nibs f...]\n");
        return 2;
    }
    fs::path out = argv[1];
    std::vector<std::string> strings, nibs;
    std::vector<std::string> *list = nullptr;
    // Each --strings or --nibs switches which list takes the arguments that follow, so either may
    // appear more than once. An argument before both is an error with exit code 2.
    for (int a = 2; a < argc; ++a) {
        std::string arg = argv[a];
        if (arg == "--strings")
            list = &strings;
        else if (arg == "--nibs")
            list = &nibs;
        else if (list)
            list->push_back(arg);
        else {
            Fail("unexpected argument " + arg);
            return 2;
        }
    }
    std::error_code ec;
    // A folder that already exists is not an error.
    fs::create_directories(out, ec);
    if (ec) {
        Fail("cannot make " + out.string() + ": " + ec.message());
        return 1;
    }

    bool ok = true;
    // Each area's painter runs once with a sink of its own. Its errors are printed, but the
    // remaining areas still run.
    for (const auto &area : Areas()) {
        FolderSink sink(out, area.name);
        area.painter(sink);
        for (const auto &e : sink.errors) ok = Fail(e);
    }

    // The table is rebuilt from scratch on every run. Each fragment that passes is copied as
    // written, after a comment that names its file.
    std::string table = "/* The wizard's localisation table, made from mac/resources/strings/. */\n";
    std::map<std::string, std::string> seen;
    for (const auto &file : strings) {
        bool read = false;
        std::string text = ReadAll(file, read);
        if (!read) {
            ok = Fail("cannot read " + file);
            continue;
        }
        // A fragment that fails the check is left out of the table, and the run fails.
        if (!CheckStrings(file, text, seen)) {
            ok = false;
            continue;
        }
        table += "\n/* " + fs::path(file).filename().string() + " */\n" + text;
        // Keeps the next fragment's heading comment on a line of its own.
        if (!text.empty() && text.back() != '\n') table += '\n';
    }
    {
        // The table is written, replacing any old one, even when a fragment failed; the failure
        // still shows in the exit code.
        std::ofstream f(out / "Localizable.strings", std::ios::binary | std::ios::trunc);
        f << table;
        if (!f) ok = Fail("cannot write Localizable.strings");
    }

    for (const auto &file : nibs) {
        std::string base = fs::path(file).filename().string();
        const std::string suffix = ".nib.xml";
        // Example: Main.nib.xml gives the name Main and the copy Main.nib. A file named just
        // .nib.xml is rejected because its name would be empty.
        if (base.size() <= suffix.size() || base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0) {
            ok = Fail(file + ": a nib's file name ends in .nib.xml");
            continue;
        }
        std::string name = base.substr(0, base.size() - suffix.size());
        corvex::nib::Document doc;
        std::string error;
        // The nib is parsed only to check it; the file copied afterwards is the original XML,
        // unchanged.
        if (!corvex::nib::ParseFile(file, name + ".nib", doc, error)) {
            ok = Fail(file + ": " + error);
            continue;
        }
        fs::copy_file(file, out / (name + ".nib"), fs::copy_options::overwrite_existing, ec);
        if (ec)
            ok = Fail("cannot copy " + file + ": " + ec.message());
        else
            FolderSink::written().insert(name + ".nib");
    }
    // A picture or nib that is no longer made goes, so that nothing passes on
    // a stale copy.
    if (ok) {
        // This runs only after a fully successful run, so a failed run never deletes files. Only
        // .png and .nib files directly in the folder are considered, so Localizable.strings stays.
        // For example, a picture renamed from A to B leaves A.png until this removes it.
        for (const auto &entry : fs::directory_iterator(out, ec)) {
            std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".png" || ext == ".nib") &&
                !FolderSink::written().count(entry.path().filename().string()))
                fs::remove(entry.path(), ec);
        }
    }
    // Exits 0 on success and 1 on any error after argument parsing; argument errors have already
    // returned 2.
    return ok ? 0 : 1;
}
