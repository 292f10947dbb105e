// NSBundle: a directory tree <Name>.app/Contents/{MacOS,Resources}, or a
// plain folder.
//
// The main bundle is, in this order: the folder given to setMainBundlePath
// (tests), the CORVEX_BUNDLE environment variable, the .app folder around the
// running program when it lies in <X>.app/Contents/MacOS/, else the program's
// own folder.
//
// Localisation tables are Resources/<table>.strings (Localizable when no
// table is named) of "key" = "value"; entries, with /* */ and // comments and
// the escapes \" \\ \n \t \r and \UXXXX; a table is read once. A file that
// breaks off keeps the entries before the fault.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class NSBundle : public NSObject {
public:
    static std::shared_ptr<NSBundle> mainBundle();
    // The bundle at a folder; nil when there is no folder there.
    static std::shared_ptr<NSBundle> bundleWithPath(const NSString &path);
    // The layer's own: points mainBundle at another folder; nil goes back to
    // the rules above.
    static void setMainBundlePath(const NSString &path);

    const char *className() const override { return "NSBundle"; }

    NSString bundlePath() const { return path_; }
    // Contents/Resources of an .app bundle; the folder itself otherwise.
    NSString resourcePath() const;
    // Resources/<name>.<ext> (the name alone when ext is nil or empty) when
    // that file exists; nil otherwise, also for a name that climbs out of
    // the folder ("..").
    NSString pathForResourceOfType(const NSString &name, const NSString &ext) const;
    // The table's text for the key. A key the table lacks reads as the value
    // when that is not nil or empty, else as the key; a nil key reads as the
    // value, or empty.
    NSString localizedStringForKeyValueTable(const NSString &key, const NSString &value, const NSString &table) const;

    explicit NSBundle(NSString path) : path_(std::move(path)) {}

private:
    NSString path_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::map<std::string, std::string>> tables_;
};

namespace corvex::macplat {
// The entries of a strings file (UTF-8, a leading byte-order mark allowed).
std::map<std::string, std::string> ParseStrings(std::string_view text);
} // namespace corvex::macplat
